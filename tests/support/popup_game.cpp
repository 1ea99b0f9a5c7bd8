/*
 * Writes a playable game folder: one script, put together as text, and three PNG pictures. Script
 * loads the pictures, defines a quit menu and a title menu through Menu, then waits for a choice,
 * counts it, and idles until a register asks for the title again. Menu and the item sheet painted
 * in Write share the same size constants, so the rectangles in the script match the cells of the
 * picture. Those constants must change in both places together.
 */
#include "support/popup_game.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "support/picture_fixtures.h"

namespace emaki::test::popup_game {

namespace {

std::string Number(int v) { return std::to_string(v); }

// Block `block` of menu `menu` from the values given (the rest 0).
std::string Block(int menu, int block, const std::vector<std::string>& values) {
  // Block(1, 0, {"2"}) gives the line "ExCmdCtrl -1, 1, 1, 0, 2".
  std::string s = "ExCmdCtrl -1, 1, " + Number(menu) + ", " + Number(block);
  for (const std::string& v : values) s += ", " + v;
  return s + "\n";
}

// A modal menu of two items at a fixed place: frame object `object`, items
// after it; its item requests and its picture surfaces 10 (frame) and 11
// (item sheet: row j, normal left, lit right).
std::string Menu(int menu, Place at, int object, const std::string& first, const std::string& second) {
  std::string s = Block(menu, 0, {"0x82000000", "2", "0", "0", "0", "0", first, "0", second});
  s += Block(menu, 1,
             {"10", "-1", Number(object), "0", "0", Number(kFrameWidth), Number(kFrameHeight), "0", "0", Number(at.x),
              Number(at.y), "0", "100"});
  // Each item takes two blocks, normal then lit: item 0 uses blocks 2 and 3, item 1 blocks 4 and
  // 5. With `object` 300 the items are objects 301 and 302.
  for (int j = 0; j < 2; ++j) {
    const std::string y = Number(kItemHeight * j);
    // The offsets are -20 for the first item and -70 for the second.
    const std::string oy = Number(-(20 + 50 * j));
    const std::vector<std::string> look = {"0", y, Number(kItemWidth), Number(kItemHeight), "-20", oy};
    std::vector<std::string> normal = {"11", "-1", Number(object + 1 + j)};
    normal.insert(normal.end(), look.begin(), look.end());
    normal.insert(normal.end(), {"0", "0", "0", Number(101 + j)});
    std::vector<std::string> lit = {"11", "-1", "0"};
    lit.insert(lit.end(), look.begin(), look.end());
    // Index 3 is the first value of `look`, the x position in the sheet; moving it by one item
    // width selects the lit column at the same row.
    lit[3] = Number(kItemWidth);
    s += Block(menu, 2 + 2 * j, normal) + Block(menu, 3 + 2 * j, lit);
  }
  return s;
}

std::string Script() {
  std::string s = ":s\n";
  // These names must match the files Write saves under Graph, and 10 and 11 the surface numbers
  // used in Menu.
  s += "LoadPic 9, \"backdrop\"\nLoadPic 10, \"frame\"\nLoadPic 11, \"items\"\n";
  s += "CMake 5, 9, 0, 0, 800, 600, 0, 0, 0, 10\nCShow 5, 1\n";
  // The quit menu: Yes ends the game (255), No closes it.
  s += Menu(1, kQuitMenu, 300, "0x1FF", "0x100");
  s += ":title\n";
  // The title menu again, with no choice remembered (word 31).
  s += Menu(2, kTitleMenu, 200, Number(kFirstItemChosen), Number(kSecondItemChosen));
  s += "ExCmdCtrl -1, 19, -1, 16, 0x201\n";
  s += ":waiting\nWait 1\nExCmdCtrl " + Number(kChoiceRegister) + ", 2, 2, 0, 31\n";
  s += "If @" + Number(kChoiceRegister) + " \"chosen\"\nJump \"waiting\"\n";
  s += ":chosen\n@" + Number(kChoiceCountRegister) + " = @" + Number(kChoiceCountRegister) + " + 1\n";
  s += ":idle\nWait 1\nIf @" + Number(kAgainRegister) + " \"again\"\nJump \"idle\"\n";
  // The request register is cleared before the jump, or the next idle loop would leave at once.
  s += ":again\n@" + Number(kAgainRegister) + " = 0\n@" + Number(kChoiceRegister) + " = 0\nJump \"title\"\n";
  return s;
}

// Calls `colour` once per pixel, top row first, and makes every pixel opaque with alpha 255.
Bytes Picture(int width, int height, const std::function<Rgb(int, int)>& colour) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.colourType = PNG_COLOR_TYPE_RGBA;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      row.insert(row.end(), {c.r, c.g, c.b, 255});
    }
    layout.rows.push_back(std::move(row));
  }
  return WritePng(layout);
}

bool Save(const std::filesystem::path& path, const Bytes& bytes) {
  // Called without an error code, this throws when the folder cannot be made; a failed open or
  // write returns false instead.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool Write(const std::string& dir) {
  const std::filesystem::path root(dir);
  const std::string script = Script();
  const Bytes items = Picture(2 * kItemWidth, 2 * kItemHeight, [](int x, int y) {
    // The row is 0 or 1, the item's index, since the sheet is exactly two items high.
    const int row = y / kItemHeight;
    return x < kItemWidth ? kItemNormal[row] : kItemLit[row];
  });
  // Saving stops at the first failed write, and files already written stay in place.
  return Save(root / "Script/_system.qbs", Bytes(script.begin(), script.end())) &&
         Save(root / "Graph/backdrop.png", Picture(800, 600, [](int, int) { return kBackdrop; })) &&
         Save(root / "Graph/frame.png", Picture(kFrameWidth, kFrameHeight, [](int, int) { return kFrame; })) &&
         Save(root / "Graph/items.png", items);
}

}  // namespace emaki::test::popup_game
