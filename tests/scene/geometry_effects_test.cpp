// The geometry effects reached from a script: an object bound with CExtDraw
// and CExtPrm to a raster table, a grid or a line, drawn by the composition.
#include <png.h>

#include "scene/compose_frame.h"
#include "scene_script_fixture.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

constexpr int kWidth = 64, kHeight = 48;
// The page as the display makes it.
constexpr uint32_t kBackground = 0;

uint32_t PicturePixel(int x, int y) { return Bgra(static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 77, 255); }

Bytes PicturePng() {
  PngLayout layout;
  layout.width = kWidth;
  layout.height = kHeight;
  layout.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < kHeight; ++y) {
    Bytes row;
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = PicturePixel(x, y);
      row.insert(row.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
    layout.rows.push_back(row);
  }
  return WritePng(layout);
}

class GeometryEffects : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    ASSERT_TRUE(runner().dir.Write("Graph/pic.png", PicturePng()));
  }
  std::vector<uint32_t> ShownPage() const {
    return std::vector<uint32_t>(platform::ShownScreen(), platform::ShownScreen() + 800 * 600);
  }
};

TEST_F(GeometryEffects, LineShiftMovesTheRowsItsTableNames) {
  // Lines 5 and 6 have key 1 and move 8 right and take the row 2 above;
  // line 9 has key 2, outside the draw range, and is not drawn.
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 10, 2, 0, 0, 64, 48, 100, 50, 0, 10\nCShow 10, 1\n"
      "RstExAlloc 3, 48\n"
      "@1 = 8\n@2 = 2\n@3 = 1\n@4 = 2\n"
      "RstExSet 3, 5, 1, 2, 3\nRstExSet 3, 6, 1, 2, 3\nRstExSet 3, 9, 1, 2, 4\n"
      "CExtDraw 10, 22\nCExtPrm 10, 1, 3\nCExtPrm 10, 3, 0\nCExtPrm 10, 4, 1\nCExtPrm 10, 5, 1\nCExtPrm 10, 6, 1");
  ComposeFrame();
  const std::vector<uint32_t> shown = ShownPage();
  for (int y = 50; y < 50 + kHeight; ++y) {
    const int row = y - 50;
    for (int x = 96; x < 100 + kWidth + 12; ++x) {
      const uint32_t got = shown[y * 800 + x];
      if (row == 9) {
        EXPECT_EQ(got, kBackground) << x << ", " << y;
      } else if (row == 5 || row == 6) {
        const int column = x - 108;
        EXPECT_EQ(got, column >= 0 && column < kWidth ? PicturePixel(column, row - 2) : kBackground) << x << ", " << y;
      } else {
        const int column = x - 100;
        EXPECT_EQ(got, column >= 0 && column < kWidth ? PicturePixel(column, row) : kBackground) << x << ", " << y;
      }
    }
  }
}

TEST_F(GeometryEffects, MeshWarpOfAZeroGridIsThePictureAndAMovedVertexBendsIt) {
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 11, 2, 0, 0, 64, 48, 200, 100, 0, 10\nCShow 11, 1\n"
      "PDiv16Alloc 4, 5, 4\n"
      "CExtDraw 11, 21\nCExtPrm 11, 1, 4\nCExtPrm 11, 4, 4\nCExtPrm 11, 5, 3");
  ComposeFrame();
  std::vector<uint32_t> shown = ShownPage();
  for (int y = 96; y < 100 + kHeight + 4; ++y) {
    for (int x = 196; x < 200 + kWidth + 4; ++x) {
      const bool inside = x >= 200 && x < 200 + kWidth && y >= 100 && y < 100 + kHeight;
      EXPECT_EQ(shown[y * 800 + x], inside ? PicturePixel(x - 200, y - 100) : kBackground) << x << ", " << y;
    }
  }
  // Vertex (1, 1) reads 16 pixels to its right: the pixel on it shows
  // source (32, 16), its block's pixels lean that way.
  RunScript("PDiv16Set 4, 1, 1, 0, 16, 0, 0, 0\nCUpdate 11");
  FullRedrawRequest() = 1;
  ComposeFrame();
  shown = ShownPage();
  EXPECT_EQ(shown[116 * 800 + 216], PicturePixel(32, 16));
  EXPECT_EQ(shown[116 * 800 + 208], PicturePixel(8 + 8, 16));  // halfway from 0 to 32 over 16 pixels
  EXPECT_EQ(shown[108 * 800 + 216], PicturePixel(16 + 8, 8));  // halfway down from vertex (1, 0)
  EXPECT_EQ(shown[132 * 800 + 232], PicturePixel(32, 32));     // vertex (2, 2) unmoved
}

TEST_F(GeometryEffects, ALineObjectNeedsNoPictureOfItsOwn) {
  RunScript(
      "CMake 12, 2, 0, 0, 1, 1, 0, 0, 0, 20\nCShow 12, 1\n"
      "CExtDraw 12, 6\nCExtPrm 12, 1, -1\nCExtPrm 12, 2, 10\nCExtPrm 12, 3, 300\nCExtPrm 12, 4, 110\n"
      "CExtPrm 12, 5, 300\nCExtPrm 12, 6, 4");
  ComposeFrame();
  const std::vector<uint32_t> shown = ShownPage();
  for (int y = 296; y < 305; ++y) {
    for (int x = 5; x < 120; ++x) {
      const bool lit = y >= 299 && y <= 302 && x >= 10 && x <= 111;
      EXPECT_EQ(shown[y * 800 + x], lit ? 0xFFFFFFFFu : kBackground) << x << ", " << y;
    }
  }
}

// A raster table loaded as a lookup table: each 32-bit value of the row is
// two of the table's 16-bit words. The row 8, 1, 0x20000, 0, ... gives the
// 32-byte block of lines (8, 0, 1), (0, 0, 2), (0, 0, 0) and two more; with
// the draw range 1..1 only line 0 is drawn, moved 8 right, and the rows past
// the block's five lines are not drawn at all.
TEST_F(GeometryEffects, LineShiftReadsATableLoadedByLTblLoad) {
  ASSERT_TRUE(runner().dir.Write("Dat/shift.TXT", std::string("8, 1, 0x20000, 0, 0, 0, 0, 0\n")));
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 10, 2, 0, 0, 64, 48, 100, 50, 0, 10\nCShow 10, 1\n"
      "LTblLoad 3, \"shift\", -1\n"
      "CExtDraw 10, 22\nCExtPrm 10, 1, 3\nCExtPrm 10, 3, 1\nCExtPrm 10, 4, 1\nCExtPrm 10, 5, 1\nCExtPrm 10, 6, 1");
  ComposeFrame();
  const std::vector<uint32_t> shown = ShownPage();
  for (int x = 96; x < 100 + kWidth + 12; ++x) {
    const int column = x - 108;
    EXPECT_EQ(shown[50 * 800 + x], column >= 0 && column < kWidth ? PicturePixel(column, 0) : kBackground) << x;
    for (int y = 51; y < 50 + kHeight; ++y) EXPECT_EQ(shown[y * 800 + x], kBackground) << x << ", " << y;
  }
}

// A grid written as palette colours: colour 0 is the header (5 columns, 4
// rows), the rest (0, 0) entries, so the mesh draws the picture unchanged.
TEST_F(GeometryEffects, MeshWarpReadsAGridWrittenAsPaletteColours) {
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 11, 2, 0, 0, 64, 48, 200, 100, 0, 10\nCShow 11, 1\n"
      "PalAlloc 4, 21\nPalSet 4, 0, 0x40005, 0, 0\n"
      "CExtDraw 11, 21\nCExtPrm 11, 1, 4\nCExtPrm 11, 4, 4\nCExtPrm 11, 5, 3");
  ComposeFrame();
  const std::vector<uint32_t> shown = ShownPage();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(shown[(100 + y) * 800 + 200 + x], PicturePixel(x, y)) << x << ", " << y;
}

}  // namespace
}  // namespace emaki::test
