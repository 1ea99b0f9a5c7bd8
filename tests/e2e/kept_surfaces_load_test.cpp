// A load and a rewind keep the listed surfaces the screen already has: a
// surface whose picture history and pixels are still what the page's
// rebuild makes is not read again, while one drawn on or loaded anew since
// is rebuilt. Either way every listed surface holds exactly the pixels of
// the page as it began, and a second start that loads the same save (and
// so rebuilds everything) holds the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/surface/surface_table.h"
#include "game_session.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kPageBegun = 2504;
constexpr int kLoadNow = 2503;
constexpr int kGo = 2505;
constexpr int kLoaded = 2501;

// Surface 5 and the composite on 6 and the blank 8 stay as they are; 7 is
// drawn on and 9 loaded anew after the page began, so those two differ
// from the page's history and are rebuilt.
std::string Game(const std::string& save, const std::string& load) {
  return ":start\n"
         "IFileSet 0, \"k1.png\"\n"
         "IFileSet 1, \"k2.png\"\n"
         "IFileSet 2, \"k3.png\"\n"
         "IFileSet 3, \"r1.png\"\n"
         "IFileSet 4, \"r2.png\"\n"
         "IFileSet 5, \"r3.png\"\n"
         "ISurfSet 5\nISurfSet 6\nISurfSet 7\nISurfSet 8\nISurfSet 9\n"
         "IFileChk 1, 300\n"
         "If @301 \"again\"\n"
         "LoadPic 5, \"k1.png\"\n"
         "LoadPic 6, \"k2.png\"\n"
         "LoadPicAdd 6, 4, 6, \"k3.png\"\n"
         "LoadPic 7, \"r1.png\"\n"
         "SMake 8, 30, 20, 0\n"
         "LoadPic 9, \"r2.png\"\n"
         "IPageStart 5, 0\n"
         "If @2500 \"resumed\"\n"
         "@2504 = 1\n"
         ":look\n"
         "Wait 1\n"
         "If @2505 \"go\"\n"
         "Jump \"look\"\n"
         ":go\n" +
         save +
         "\n"
         "SFillR 7, 2, 2, 5, 5, 0xFF00FF\n"
         "LoadPic 9, \"r3.png\"\n"
         ":hold\n"
         "Wait 1\n"
         "If @2503 \"load\"\n"
         "Jump \"hold\"\n"
         ":load\n"
         "@2500 = 1\n" +
         load +
         "\n"
         "Wait 100000\n"
         ":again\n"
         "@2500 = 1\n"
         "ILoad 1\n"
         "Wait 100000\n"
         ":resumed\n"
         "@2501 = 1\n"
         "Wait 100000\n";
}

using Dump = std::map<int, std::vector<uint32_t>>;

Dump DumpSurfaces() {
  Dump dump;
  for (int s = 5; s <= 9; ++s) {
    const SurfaceRecord* r = SurfaceSlot(s);
    std::vector<uint32_t>& pixels = dump[s];
    if (!r) continue;
    pixels.push_back(static_cast<uint32_t>(r->width));
    pixels.push_back(static_cast<uint32_t>(r->height));
    for (int y = 0; y < r->height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(r->pixels + y * r->pitch);
      pixels.insert(pixels.end(), row, row + r->width);
    }
  }
  return dump;
}

void ExpectSameDumps(const Dump& expected, const Dump& actual, const char* what) {
  for (const auto& [s, pixels] : expected) {
    const std::vector<uint32_t>& got = actual.at(s);
    ASSERT_EQ(got.size(), pixels.size()) << what << ": surface " << s << " has another size";
    for (size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_EQ(got[i], pixels[i]) << what << ": surface " << s << " first differs at word " << i;
    }
  }
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// The pictures of the surfaces that stay, in the game folder at `root`.
void WritePictures(const std::string& root, uint8_t keptRed) {
  WriteFile(root + "/Graph/k1.png", SolidRgbPng(16, 12, keptRed, 10, 20));
  WriteFile(root + "/Graph/k2.png", SolidRgbPng(24, 20, keptRed, 40, 50));
  WriteFile(root + "/Graph/k3.png", SolidRgbPng(6, 5, keptRed, 70, 80));
}

TEST(KeptSurfacesLoad, UnchangedListedSurfacesAreKeptAndTheRestRebuiltToThePagesPixels) {
  const struct {
    const char* save;
    const char* load;
    bool secondStart;  // the ring lives only in the program that stored it
  } kWays[] = {{"ISave 1", "ILoad 1", true}, {"ISave 0x800000", "ILoad 0x800000", false}};
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.load);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Graph/r1.png", SolidRgbPng(10, 10, 100, 110, 120)));
    ASSERT_TRUE(dir.Write("Graph/r2.png", SolidRgbPng(8, 8, 130, 140, 150)));
    ASSERT_TRUE(dir.Write("Graph/r3.png", SolidRgbPng(9, 9, 160, 170, 180)));
    ASSERT_TRUE(dir.Write("Script/_system.qbs", Game(way.save, way.load)));
    WritePictures(dir.path(), 1);
    auto first = std::make_unique<GameSession>(dir.path());
    ASSERT_EQ(first->Start(), 0);
    ASSERT_TRUE(first->RunUntil([] { return GetRegister(kPageBegun) == 1; }, 300));
    const Dump atPageStart = DumpSurfaces();
    SetRegister(kGo, 1);
    ASSERT_TRUE(first->RunTicks(3));
    EXPECT_EQ(first->SurfacePixel(7, 3, 3) & 0xFFFFFF, 0xFF00FFu) << "drawn on after the page began";
    EXPECT_EQ(first->SurfacePixel(9, 0, 0) & 0xFFFFFF, 0xA0AAB4u) << "loaded anew after the page began";
    // The kept pictures' files change: a surface read again would show it.
    WritePictures(first->path(), 200);
    SetRegister(kLoadNow, 1);
    ASSERT_TRUE(first->RunUntil([] { return GetRegister(kLoaded) == 1; }, 300)) << "the page was never loaded";
    const Dump loaded = DumpSurfaces();
    ExpectSameDumps(atPageStart, loaded, "after the load");
    // Independent of the dumps: the colours the files were made with.
    EXPECT_EQ(loaded.at(5)[2] & 0xFFFFFF, 0x010A14u) << "surface 5 was read again";
    EXPECT_EQ(loaded.at(6)[2] & 0xFFFFFF, 0x012832u) << "surface 6 was read again";
    EXPECT_EQ(loaded.at(6)[2 + 6 * 24 + 4] & 0xFFFFFF, 0x014650u) << "the composite on surface 6";
    EXPECT_EQ(loaded.at(7)[2 + 3 * 10 + 3] & 0xFFFFFF, 0x646E78u) << "surface 7 keeps what was drawn on it";
    EXPECT_EQ(loaded.at(9)[2] & 0xFFFFFF, 0x828C96u) << "surface 9 keeps the later picture";
    EXPECT_EQ(loaded.at(8).size(), 2u + 30 * 20);
    if (!way.secondStart) continue;
    // A second start on the first one's folder (and its save), with the
    // files as the page had them, rebuilds every surface.
    WritePictures(first->path(), 1);
    auto second = std::make_unique<GameSession>(first->path());
    first.reset();
    ASSERT_EQ(second->Start(), 0);
    ASSERT_TRUE(second->RunUntil([] { return GetRegister(kLoaded) == 1; }, 300)) << "the second start never loaded";
    ExpectSameDumps(loaded, DumpSurfaces(), "in a second start");
  }
}

}  // namespace
}  // namespace emaki::test
