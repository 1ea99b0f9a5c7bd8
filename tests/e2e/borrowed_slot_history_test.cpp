// A picture composited onto surface 5 borrows surface 0 for its load. Saved
// and loaded back, the page rebuilds surface 0 as the picture it showed,
// not as the borrowed one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/surface/surface_table.h"
#include "game_session.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// @2500 and @2501 lie above the registers a page keeps, so they tell the
// first pass from the one after the load.
constexpr char kGame[] =
    ":start\n"
    "IFileSet 0, \"big.png\"\n"
    "IFileSet 1, \"dot.png\"\n"
    "IFileSet 2, \"base.png\"\n"
    "ISurfSet 0\n"
    "ISurfSet 5\n"
    "LoadPic 0, \"big\"\n"
    "LoadPic 5, \"base\"\n"
    "LoadPicAdd 5, 1, 1, \"dot\"\n"
    "IPageStart 5, 0\n"
    "If @2500 \"resumed\"\n"
    "@2500 = 1\n"
    "ISave 1\n"
    "SErase 0\n"
    "SErase 5\n"
    "ILoad 1\n"
    "Wait 100000\n"
    ":resumed\n"
    "@2501 = 1\n"
    "Wait 100000\n";

Bytes SolidPng(int side, uint8_t r, uint8_t g, uint8_t b) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(side);
  layout.height = static_cast<uint32_t>(side);
  Bytes row;
  for (int x = 0; x < side; ++x) row.insert(row.end(), {r, g, b});
  layout.rows.assign(static_cast<size_t>(side), row);
  return WritePng(layout);
}

TEST(BorrowedSlotHistory, ASavedPageRebuildsSurfaceZeroAsItWas) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kGame)));
  ASSERT_TRUE(game.Write("Graph/big.png", SolidPng(8, 10, 20, 30)));
  ASSERT_TRUE(game.Write("Graph/dot.png", SolidPng(2, 200, 0, 0)));
  ASSERT_TRUE(game.Write("Graph/base.png", SolidPng(6, 0, 0, 90)));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(2501) == 1; }, 200)) << GetRegister(2500);
  ASSERT_NE(SurfaceSlot(0), nullptr);
  EXPECT_EQ(SurfaceSlot(0)->width, 8) << "surface 0 is the picture it showed, not the borrowed dot";
  EXPECT_EQ(session.SurfacePixel(0, 7, 7), Bgra(30, 20, 10, 255));
  ASSERT_NE(SurfaceSlot(5), nullptr);
  EXPECT_EQ(SurfaceSlot(5)->width, 6);
  EXPECT_EQ(session.SurfacePixel(5, 0, 0), Bgra(90, 0, 0, 255));
  EXPECT_EQ(session.SurfacePixel(5, 2, 2), Bgra(0, 0, 200, 255)) << "the composited dot";
}

}  // namespace
}  // namespace emaki::test
