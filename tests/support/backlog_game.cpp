#include "support/backlog_game.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

namespace fs = std::filesystem;
using namespace backlog_game;

// PNG_COLOR_TYPE_RGB.
constexpr int kRgb = 2;

Bytes Picture(int width, int height, const std::function<uint32_t(int, int)>& rgb) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.colourType = kRgb;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = rgb(x, y);
      row.insert(row.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    layout.rows.push_back(std::move(row));
  }
  return WritePng(layout);
}

bool Save(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
bool Save(const fs::path& path, const Bytes& bytes) { return Save(path, std::string(bytes.begin(), bytes.end())); }

// The button sheet: 24 x 24 state cells s = 0 to 4 at (30 s, top).
uint32_t StateCell(int x, int y, int top, const uint32_t (&colours)[5]) {
  if (y < top || y >= top + 24 || x % 30 >= 24 || x / 30 > 4) return 0;
  return colours[x / 30];
}

uint32_t PartsPixel(int x, int y) {
  static constexpr uint32_t kClose[5] = {0x505050, kCloseNormal, 0xFF7878, kCloseNormal, 0xFF7878};
  static constexpr uint32_t kScroll[5] = {0x505050, 0x00C8C8, 0x78FFFF, 0x00C8C8, 0x78FFFF};
  if (x < 20 && y < 320) return kThumb;
  if (y >= 390) return StateCell(x, y, 390, kScroll);
  if (y >= 360) return StateCell(x, y, 360, kScroll);
  return StateCell(x, y, 330, kClose);
}

std::string Letters(int n) { return std::string(static_cast<size_t>(n), 'I'); }

std::string Script() {
  std::string s =
      ":start\n"
      // IPA Gothic, 24 pixels, as font index 18.
      "FontCtrl 0, 273, 0, 1\n"
      "FontCtrl 0, 274, 0, \"IPA\x83\x53\x83\x56\x83\x62\x83\x4e\"\n"
      "FontCtrl 0, 289, 0, 24, 12, 400\n"
      "FontCtrl 0, 305, 18, 0, 0\n"
      "FontCtrl 0, 0\n"
      "MsgKeySet 0x10, 0x10, 0x400000, 0, 0, 0, 0x400000, 0x2000000, 0x1000000\n"
      "MsgKeySts 0xFF, 0\n"
      // The pages' script is registered, so pages enter the history.
      "IFileSet 0, \"_system.qbs\"\n"
      "IPageInit\n"
      "LoadPic 1, \"bg\"\n"
      "CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0\n"
      "CShow 0, 1\n"
      "SMake 10, 800, 160, 0\n"
      "SFillR 10, 0, 0, 800, 160, 0xFF00FF00\n"
      "CMake 30, 10, 0, 0, 800, 160, 0, 440, 0, 30\n"
      // Text windows erase to their key colour; letters come out white.
      "CCKey 30, 0xFF00FF00\n"
      "CShow 30, 1\n"
      "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
      // The backlog's own text window, shown with the backlog.
      "SMake 11, 520, 160, 0\n"
      "SFillR 11, 0, 0, 520, 160, 0xFF00FF00\n"
      "CMake 40, 11, 0, 0, 520, 160, 120, 120, 0, 60\n"
      "CCKey 40, 0xFF00FF00\n"
      "TSet 40, 18, 0, 0, 0, 1, 0, 0\n"
      // Colour 1 is white in all seven tables (normal and replayed text).
      "{30 \\FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\\e}\n"
      // The window button: cells 2 and 3 for normal and hovered; its hit
      // map carries button id 1 (pixel value 4).
      "LoadPic 20, \"wbt\"\n"
      "CellTSet 20, \"wbtcells\"\n"
      "CMake 50, 20, 0, 0, 60, 30, 720, 450, 0, 40\n"
      "CShow 50, 1\n"
      "LoadPic 21, \"wbthit\"\n"
      "CMake 51, 21, 0, 0, 60, 30, 720, 450, 0, 0\n"
      "MWBTSet 0, 50, 0, 51\n"
      "@90 = 1\n"
      // The backlog screen: panel, thumb on its track, close, up and down.
      "LoadPic 22, \"blpanel\"\n"
      "CMake 70, 22, 0, 0, 600, 400, 100, 80, 0, 50\n"
      "LoadPic 23, \"blparts\"\n"
      "CellTSet 23, \"blcells\"\n"
      "CMake 71, 23, 0, 0, 20, 40, 660, 120, 0, 70\n"
      "CMake 72, 23, 0, 330, 24, 24, 620, 90, 0, 70\n"
      "CMake 74, 23, 0, 360, 24, 24, 658, 94, 0, 70\n"
      "CMake 75, 23, 0, 390, 24, 24, 658, 444, 0, 70\n"
      "HistoryCtrl 0, 300\n"
      "HistoryCtrl 1, 300, 0, 0xB11, 71, -1, -1, 23, 0\n"
      "HistoryCtrl 1, 300, 2, 0x131, 72, 23, 1\n"
      "HistoryCtrl 1, 300, 4, 0x131, 74, 23, 6\n"
      "HistoryCtrl 1, 300, 5, 0x131, 75, 23, 11\n"
      // The system thread looks after the window button every tick.
      "CMake 90, 1, 0, 0, 1, 1, 0, 0, 0, 0\n"
      "CAnime 90 \"sys\"\n"
      // The choice steers the path.
      "LoadPic 24, \"menu\"\n"
      "CMake 60, 24, 0, 0, 300, 50, 250, 200, 0, 20\n"
      "CMake 61, 24, 0, 50, 300, 50, 250, 260, 0, 20\n"
      "MenuInit\n"
      "SetMenu 0, 60, 1\n"
      "SetMenu 1, 61, 1\n"
      "Menu 2, 120, 0x2, 24\n"
      "If @120 \"right\"\n"
      "@121 = 100\n"
      "Jump \"pages\"\n"
      ":right\n"
      "@121 = 200\n"
      ":pages\n";
  for (int page = 1; page <= 3; ++page) {
    const std::string n = std::to_string(page);
    s += "@110 = " + n + "\nIPageStart " + n + "\n{30 \\e\\TextWait(0)" + Letters(kPageLetters[page - 1]) +
         "}\nIPageEnd 30\n";
  }
  s += "@110 = 4\n"
       ":end\nWait 1\nJump \"end\"\n"
       // A click on the hovered window button opens the backlog.
       ":sys\n"
       "MWBTUpdate 1, 0, 1, 0, 0, 0\n"
       "If @94 \"syshover\"\n"
       "Wait 1\nJump \"sys\"\n"
       ":syshover\n"
       "KeyJump 0x10, 0, \"blopen\"\n"
       "Wait 1\nJump \"sys\"\n"
       // The backlog starts at the newest entry; the page keys rest meanwhile.
       ":blopen\n"
       "@111 = @111 + 1\n"
       "@113 = 1\n"
       "MsgKeySts 0x02, 2\n"
       "IHistCntGet 180\n"
       "@181 = @180 - 1\n"
       "CShow 70, 1\n"
       "CShow 40, 1\n"
       "HistoryCtrl 15, 300\n"
       "HistoryCtrl 16, 300\n"
       ":blshow\n"
       "@112 = @181\n"
       "IHistGet @181, 201, 202\n"
       // The replayed text starts 30 pixels in and 8 down.
       "HistoryCtrl 128, 300, 30, 8\n"
       "IMsgDisp @201, 40\n"
       // One update a tick: the replay came back within this one.
       "Wait 1\n"
       ":blloop\n"
       "HistoryCtrl 64, 300\n"
       "@203 = @300 & 0x10000\n"
       "If @203 \"blclose\"\n"
       "If @181 != @112 \"blshow\"\n"
       "Wait 1\nJump \"blloop\"\n"
       ":blclose\n"
       "HistoryCtrl 32, 300\n"
       "CShow 70, 0\n"
       "CShow 40, 0\n"
       "MsgKeySts 0x02, 1\n"
       "@113 = 0\n"
       "Wait 1\nJump \"sys\"\n"
       // The cell tables.
       ":wbtcells\n";
  for (int c = 0; c < 8; ++c) s += "CellI " + std::to_string(60 * c) + ", 0, 60, 30, 0, 0\n";
  s += "CellI 0, 0, 0, 0, 0, 0\n:blcells\nCellI 660, 120, 20, 320, 0, 0\n";
  for (const int top : {330, 360, 390})
    for (int state = 0; state < 5; ++state)
      s += "CellI " + std::to_string(30 * state) + ", " + std::to_string(top) + ", 24, 24, 0, 0\n";
  return s + "CellI 0, 0, 0, 0, 0, 0\n";
}

}  // namespace

bool WriteBacklogGame(const std::string& dir) {
  const fs::path root(dir);
  const fs::path graph = root / "Graph";
  bool ok = Save(root / "Script" / "_system.qbs", Script());
  ok = ok && Save(graph / "bg.png", Picture(800, 600, [](int, int) { return kBackground; }));
  ok = ok && Save(graph / "wbt.png", Picture(480, 30, [](int x, int) {
                    const int cell = x / 60;
                    return cell == 2 ? kButtonNormal : cell == 3 ? kButtonHovered : 0x5A5A5Au;
                  }));
  ok = ok && Save(graph / "wbthit.png", Picture(60, 30, [](int, int) { return 0x000004u; }));
  ok = ok && Save(graph / "blpanel.png", Picture(600, 400, [](int, int) { return kPanel; }));
  ok = ok && Save(graph / "blparts.png", Picture(200, 420, PartsPixel));
  ok = ok && Save(graph / "menu.png", Picture(300, 100, [](int, int y) { return y < 50 ? kItemLeft : kItemRight; }));
  return ok;
}

}  // namespace emaki::test
