// The picture effects reached from a script: objects bound with CExtDraw and
// CExtPrm to a palette or to a number, drawn by the composition.
#include <png.h>

#include "scene/compose_frame.h"
#include "scene_script_fixture.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

constexpr int kWidth = 64, kHeight = 8;
constexpr uint32_t kBackground = 0;

// Blue 3 per column, green 5 per row.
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

class PictureEffects : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    ASSERT_TRUE(runner().dir.Write("Graph/pic.png", PicturePng()));
  }
  uint32_t Shown(int x, int y) const { return platform::ShownScreen()[y * 800 + x]; }
};

TEST_F(PictureEffects, PaletteRemapColoursThePictureByItsBlue) {
  // Columns 0 and 1 have blue 0 and 3; every other blue is past entry 3
  // and takes it.
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 10, 2, 0, 0, 64, 8, 100, 50, 0, 10\nCShow 10, 1\n"
      "PalAlloc 5, 4\nPalSet 5, 0, 0xFF112233, 0, 0\nPalSet 5, 3, 0xFF445566, 0, 0\n"
      "CExtDraw 10, 19\nCExtPrm 10, 1, 5\nCExtPrm 10, 2, 4\nCExtPrm 10, 3, 0xFF");
  ComposeFrame();
  for (int y = 50; y < 58; ++y) {
    EXPECT_EQ(Shown(100, y) & 0xFFFFFF, 0x112233u) << y;
    for (int x = 101; x < 164; ++x) EXPECT_EQ(Shown(x, y) & 0xFFFFFF, 0x445566u) << x << ", " << y;
    EXPECT_EQ(Shown(164, y), kBackground);
  }
}

TEST_F(PictureEffects, ANumberDrawsOneGlyphCellPerDigit) {
  // Glyph g is columns 4g to 4g + 3 of the picture; 321 right-aligned with
  // an advance of 6 ends at the object's position.
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 11, 2, 0, 0, 4, 8, 300, 200, 0, 10\nCShow 11, 1\n"
      "CExtDraw 11, 29\nCExtPrm 11, 1, 5\nCExtPrm 11, 5, -1\nCExtPrm 11, 6, 6\nCExtPrm 11, 7, 321\n"
      "CExtPrm 11, 8, -1\nCExtPrm 11, 9, -1\nCExtPrm 11, 10, -1\nCExtPrm 11, 11, -1");
  ComposeFrame();
  const int digits[] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) {
    const int left = 300 - 12 + 6 * i;
    for (int c = 0; c < 4; ++c)
      for (int y = 200; y < 208; ++y)
        EXPECT_EQ(Shown(left + c, y), PicturePixel(4 * digits[i] + c, y - 200)) << i << ", " << c;
    EXPECT_EQ(Shown(left + 4, 200), kBackground);
  }
}

}  // namespace
}  // namespace emaki::test
