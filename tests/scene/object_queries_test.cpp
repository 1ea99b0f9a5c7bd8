// The pixel hit test under the mouse, direct draws and the screen words.
#include "scene/object_queries.h"

#include <string>

#include "display/display.h"
#include "scene/frame_words.h"
#include "scene_script_fixture.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

using ObjectQueries = SceneScriptTest;

constexpr int kSheet = 5;

// Every pixel says where it is; alpha 0 on the first row.
uint32_t SheetPixel(int x, int y) {
  return Bgra(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, y == 0 ? 0 : 255);
}

void MakeSheet() {
  ASSERT_EQ(CreateSurfaceSlot(kSheet, 64, 64, 0), 1);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) PixelOf(kSheet, x, y) = SheetPixel(x, y);
}

TEST_F(ObjectQueries, ScaledObjectIsHitOverItsScreenSpanAndReadsTheSourcePixel) {
  MakeSheet();
  RunScript("CMake 1, 5, 0, 0, 50, 50, 100, 100\nCReduct 1, 131072");
  struct Case {
    int x, y;
    uint32_t want;
  };
  const Case cases[] = {
      {150, 120, SheetPixel(25, 10)},
      {100, 101, SheetPixel(0, 0)},
      {199, 199, SheetPixel(49, 49)},
      {200, 150, 0},
      {99, 150, 0},
      {150, 200, 0},
      {-1, 0, 0},
      {800, 10, 0},
  };
  for (const Case& c : cases) {
    SetCursorPosValue({c.x, c.y});
    EXPECT_EQ(ObjectPixelAtMouse(1), c.want) << c.x << "," << c.y;
  }
}

TEST_F(ObjectQueries, TheResultFollowsTheAlphaModeAndTheColourKey) {
  MakeSheet();
  RunScript(
      "CMake 1, 5, 0, 0, 64, 64\nCMake 2, 5, 0, 0, 64, 64\nCDrawMode 2, 2, 2\nCMake 3, 5, 0, 0, 64, 64\n"
      "CCKey 3, " +
      std::to_string(SheetPixel(3, 4)));
  struct Case {
    int object, x, y;
    uint32_t want;
  };
  const Case cases[] = {
      {1, 3, 0, SheetPixel(3, 0)},  // constant alpha: a transparent pixel is still a hit
      {2, 3, 0, 0},                 // source alpha: not
      {2, 3, 4, SheetPixel(3, 4)},
      {3, 3, 4, 0},  // exactly the key
      {3, 4, 4, SheetPixel(4, 4) - SheetPixel(3, 4)},
  };
  for (const Case& c : cases) {
    SetCursorPosValue({c.x, c.y});
    EXPECT_EQ(ObjectPixelAtMouse(c.object), c.want) << c.object << " " << c.x << "," << c.y;
  }
}

TEST_F(ObjectQueries, MirroredObjectsAreNeverHitAndHiddenOnesAre) {
  MakeSheet();
  RunScript("CMake 1, 5, 0, 0, 50, 50, 100, 100\nCReductXY 1, -65536, 65536, 65536\nCMake 2, 5, 0, 0, 50, 50");
  SetCursorPosValue({75, 120});
  EXPECT_EQ(ObjectPixelAtMouse(1), 0u);
  SetCursorPosValue({60, 120});
  EXPECT_EQ(ObjectPixelAtMouse(1), 0u);
  SetCursorPosValue({10, 20});
  RunScript("MChkChr 10, 2\nMChkChr 12, 9");
  EXPECT_EQ(static_cast<uint32_t>(Reg(10)), SheetPixel(10, 20));
  EXPECT_EQ(Reg(12), 0);
}

// The hit test answers on exactly the columns and rows the drawing fills.
// At 0.7 (7 / 10 in single precision) a width of 10 draws 7 columns: the
// float product 7.0 truncates to 7 where the double one, 6.9999999,
// truncates to 6. At 0.5 an origin of 1 moves the left edge by nothing and
// the width gives 5 columns.
TEST_F(ObjectQueries, AScaledObjectIsHitOnEveryColumnAndRowItDraws) {
  MakeSheet();
  ASSERT_EQ(CreateSurfaceSlot(6, 100, 100, 0), 1);
  const struct {
    int num, den, width, origin;
    int columns;
  } cases[] = {{7, 10, 10, 0, 7}, {1, 2, 10, 1, 5}, {3, 10, 33, 3, 9}, {13, 10, 7, 2, 9}};
  for (const auto& c : cases) {
    FillSurface(6, nullptr, 0);
    RunScript("CMake 1, 5, 0, 0, " + std::to_string(c.width) + ", " + std::to_string(c.width) + ", 40, 40\n" +
              "CSrcC 1, 0, 0, " + std::to_string(c.width) + ", " + std::to_string(c.width) + ", " +
              std::to_string(c.origin) + ", " + std::to_string(c.origin) + "\n" + "CShow 1, 1\nCDrawMode 1, 0x10003\n" +
              "CReduct 1, " + std::to_string(c.num) + ", " + std::to_string(c.den) + "\nWrite 6, 1");
    int drawnColumns = 0, drawnRows = 0;
    for (int i = 0; i < 100; ++i) {
      const bool column = PixelOf(6, i, 41) != 0, row = PixelOf(6, 41, i) != 0;
      drawnColumns += column;
      drawnRows += row;
      SetCursorPosValue({i, 41});
      EXPECT_EQ(ObjectPixelAtMouse(1) != 0, column) << c.num << "/" << c.den << " column " << i;
      SetCursorPosValue({41, i});
      EXPECT_EQ(ObjectPixelAtMouse(1) != 0, row) << c.num << "/" << c.den << " row " << i;
    }
    EXPECT_EQ(drawnColumns, c.columns) << c.num << "/" << c.den;
    EXPECT_EQ(drawnRows, c.columns) << c.num << "/" << c.den;
  }
}

// Inside the drawn rectangle the hit test reads the very source pixel the
// drawing put there, at scales whose steps are not whole (1.5, 1/3, 0.7).
TEST_F(ObjectQueries, AScaledObjectIsHitWithThePixelItDraws) {
  MakeSheet();
  ASSERT_EQ(CreateSurfaceSlot(6, 100, 100, 0), 1);
  const struct {
    int num, den, width, origin;
  } cases[] = {{3, 2, 30, 0}, {1, 3, 30, 0}, {3, 2, 21, 4}, {1, 3, 60, 6}, {7, 10, 40, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << "/" << c.den << " width " << c.width);
    FillSurface(6, nullptr, 0);
    // Rows from 1: row 0 of the sheet is transparent.
    RunScript("CMake 1, 5, 0, 1, " + std::to_string(c.width) + ", " + std::to_string(c.width) + ", 40, 40\n" +
              "CSrcC 1, 0, 1, " + std::to_string(c.width) + ", " + std::to_string(c.width) + ", " +
              std::to_string(c.origin) + ", " + std::to_string(c.origin) + "\nCShow 1, 1\nCDrawMode 1, 0x10003\n" +
              "CReduct 1, " + std::to_string(c.num) + ", " + std::to_string(c.den) + "\nWrite 6, 1");
    int drawn = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        const uint32_t pixel = PixelOf(6, x, y);
        if (pixel == 0) continue;
        ++drawn;
        SetCursorPosValue({x, y});
        ASSERT_EQ(ObjectPixelAtMouse(1), pixel) << x << "," << y;
      }
    }
    EXPECT_GT(drawn, 0);
  }
}

// Position plus width past 32 bits: nothing is drawn or hit, and neither
// the hit test nor the drawing overflows.
TEST_F(ObjectQueries, AnObjectAtTheEndOfTheCoordinateRangeIsNeitherHitNorDrawn) {
  MakeSheet();
  ASSERT_EQ(CreateSurfaceSlot(6, 100, 100, 0), 1);
  for (const char* scale : {"1, 1", "3, 2"}) {
    SCOPED_TRACE(scale);
    FillSurface(6, nullptr, 0);
    RunScript(std::string("CMake 1, 5, 0, 0, 50, 50, 2147483640, 2147483640\nCShow 1, 1\nCReduct 1, ") + scale +
              "\nCSrcC 1, 0, 0, 50, 50, -10, -10\nMChkChr 10, 1\nWrite 6, 1\n"
              "CMake 2, 5, 0, 0, 50, 50, -2147483640, -2147483640\nCShow 2, 1\nCReduct 2, " +
              scale + "\nCSrcC 2, 0, 0, 50, 50, 10, 10\nMChkChr 11, 2\nWrite 6, 2");
    EXPECT_EQ(Reg(10), 0);
    EXPECT_EQ(Reg(11), 0);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(PixelOf(6, x, y), 0u) << x << "," << y;
  }
}

TEST_F(ObjectQueries, WriteDrawsAtOnceWithoutMarking) {
  MakeSheet();
  ASSERT_EQ(CreateSurfaceSlot(6, 100, 100, 0), 1);
  FillSurface(6, nullptr, 0);
  RunScript("CMake 1, 5, 0, 0, 10, 10, 20, 30\nCShow 1, 1\nCDrawMode 1, 0x10003\nWrite 6, 1");
  EXPECT_EQ(PixelOf(6, 20, 31), SheetPixel(0, 1));
  EXPECT_EQ(PixelOf(6, 29, 39), SheetPixel(9, 9));
  EXPECT_EQ(PixelOf(6, 30, 30), 0u);
}

TEST_F(ObjectQueries, DispOffHidesEveryObjectAndClearsThePage) {
  FillSurface(kDrawPageSlot, nullptr, 0xFF123456);
  RunScript("CMake 1\nCShow 1, 1\nCShowGroup 2, 0, 1, 1\nCMake 2\nDispOff");
  for (int n : {1, 2}) {
    EXPECT_EQ(Object(n)[kVisible], 0) << n;
    EXPECT_EQ(Object(n)[kChanged], 1) << n;
  }
  EXPECT_EQ(Object(1)[kVisibilityStack], 1);
  EXPECT_EQ(PixelOf(kDrawPageSlot, 400, 300), 0u);
}

TEST_F(ObjectQueries, ScreenPosAndScreenClipStoreTheirWords) {
  RunScript("ScreenPos 4, -3\nScreenClip 1, 2, 3, 4");
  EXPECT_EQ(ScreenOffset().x, 4);
  EXPECT_EQ(ScreenOffset().y, -3);
  EXPECT_EQ(ScreenClipRect(), (Rect{1, 2, 3, 4}));
  ScreenOffset() = {};
}

// The frame step clears the flag after each tick; a composition sets it.
TEST_F(ObjectQueries, RedrawWaitWaitsForATickAfterAComposition) {
  FramePresentedFlag() = 0;
  RunScript("RedrawWait\n@1 = 1");
  EXPECT_EQ(Reg(1), 0);
  runner().Tick();
  EXPECT_EQ(Reg(1), 0);
  FramePresentedFlag() = 1;
  runner().Tick();
  EXPECT_EQ(Reg(1), 1);
}

}  // namespace
}  // namespace emaki::test
