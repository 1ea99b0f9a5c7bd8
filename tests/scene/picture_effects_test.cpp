// The picture effects reached from a script: objects bound with CExtDraw and
// CExtPrm to a palette, to a number, to a list of stamps or to a map that
// moves each pixel, drawn by the composition.
#include <png.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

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

// A lane weighed as the renderers do: c (w + 1) / 2 out of 128.
int WeighLane(int c, int w) { return (c * ((w + 1) >> 1)) >> 7; }
uint32_t Weighed(uint32_t p, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= static_cast<uint32_t>(WeighLane(static_cast<int>((p >> shift) & 0xFF), w)) << shift;
  return out;
}

std::string FloatBits(float f) { return std::to_string(std::bit_cast<int32_t>(f)); }

TEST_F(PictureEffects, StampsDrawThePictureAtEachListedPlaceLessTheObjectsOrigin) {
  // Stamps of 44 bytes (flags, x, y, z, priority, three scales, twelve
  // bytes unread) in a lookup table's rows of eight words, written through
  // registers 100 on: at (100, 20), a skipped one at (200, 20), and at
  // (300.75, 40.5), which lands on whole pixels toward zero.
  struct Stamp {
    uint32_t flags;
    float x, y;
  };
  const Stamp stamps[] = {{0, 100.0f, 20.0f}, {0x80000000u, 200.0f, 20.0f}, {0, 300.75f, 40.5f}};
  std::vector<std::string> words(40, "0");
  for (int i = 0; i < 3; ++i) {
    words[static_cast<size_t>(11 * i)] = std::to_string(static_cast<int32_t>(stamps[i].flags));
    words[static_cast<size_t>(11 * i + 1)] = FloatBits(stamps[i].x);
    words[static_cast<size_t>(11 * i + 2)] = FloatBits(stamps[i].y);
    words[static_cast<size_t>(11 * i + 5)] = FloatBits(1.0f);
    words[static_cast<size_t>(11 * i + 6)] = FloatBits(1.0f);
  }
  std::string script = "LTblAlloc 3, 5\n";
  for (int n = 0; n < 40; ++n) script += "@" + std::to_string(100 + n) + " = " + words[static_cast<size_t>(n)] + "\n";
  for (int row = 0; row < 5; ++row)
    script += "LTblSet 3, " + std::to_string(row) + ", " + std::to_string(100 + 8 * row) + "\n";
  // The object: 4 x 3 pixels from (8, 2) of the picture, its origin at
  // (2, 1), placed at (500, 500), which the stamps do not use.
  script +=
      "LoadPic 2, \"pic\"\n"
      "CMake 12, 2, 0, 0, 4, 8, 500, 500, 0, 10\nCSrcC 12, 8, 2, 4, 3, 2, 1\nCShow 12, 1\n"
      "CExtDraw 12, 15\nCExtPrm 12, 1, 3\nCExtPrm 12, 2, 0\nCExtPrm 12, 3, 3";
  RunScript(script);
  ComposeFrame();
  for (auto [left, top] : {std::pair{100 - 2, 20 - 1}, {300 - 2, 40 - 1}}) {
    for (int y = top - 1; y <= top + 3; ++y) {
      for (int x = left - 1; x <= left + 4; ++x) {
        const bool inside = x >= left && x < left + 4 && y >= top && y < top + 3;
        EXPECT_EQ(Shown(x, y), inside ? PicturePixel(8 + x - left, 2 + y - top) : kBackground) << x << ", " << y;
      }
    }
  }
  for (auto [x, y] : {std::pair{198, 19}, {200, 20}, {201, 21}, {498, 499}, {500, 500}, {501, 501}})
    EXPECT_EQ(Shown(x, y), kBackground) << x << ", " << y;
}

// A parameter map built by PrmMapCtrl with a, b, c index bits and divisor
// d: entry (i, j, k) at (i << (b + c)) | (j << c) | k has alpha
// (255 n n - 255 k k) / n / n with n = 2^c - 1, and moves by i k / d along
// the angle j 2 pi / (2^b - 1), each truncated.
struct MapEntry {
  int alpha, dx, dy;
};
MapEntry BuiltEntry(int i, int j, int k, int b, int c, int d) {
  const int n = (1 << c) - 1;
  const double phi = j * 6.2831855 / ((1 << b) - 1);
  const double reach = static_cast<double>(i) * k;
  return {(255 * n * n - 255 * k * k) / n / n, static_cast<int>(std::trunc(reach * std::cos(phi) / d)),
          static_cast<int>(std::trunc(reach * std::sin(phi) / d))};
}

TEST_F(PictureEffects, DisplacementMovesEachPixelByTheEntryItsMapColourPicks) {
  // Two index bits each of blue (k), green (j) and red (i). The map surface
  // given with CExtPrm 0: columns 0 to 3 pick entry (0, 0, 0), which stays
  // and is nearly opaque; 4 to 7 pick (3, 0, 1), three pixels right at
  // alpha 226; 8 to 15 pick (0, 0, 3), whose alpha is 0. A second map of
  // entry (0, 0, 0) alone then replaces it.
  const MapEntry still = BuiltEntry(0, 0, 0, 2, 2, 1), moved = BuiltEntry(3, 0, 1, 2, 2, 1),
                 clear = BuiltEntry(0, 0, 3, 2, 2, 1);
  ASSERT_EQ(still.alpha, 255);
  ASSERT_EQ(moved.alpha, 226);
  ASSERT_EQ(moved.dx, 3);
  ASSERT_EQ(moved.dy, 0);
  ASSERT_EQ(clear.alpha, 0);
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "PrmMapCtrl 0, 4, 2, 2, 2, 1\n"
      "SMake 20, 16, 8, 0\n"
      "SFillR 20, 0, 0, 4, 8, 0xFF000000\nSFillR 20, 4, 0, 4, 8, 0xFFC00040\nSFillR 20, 8, 0, 8, 8, 0xFF0000C0\n"
      "SMake 21, 16, 8, 0\nSFillR 21, 0, 0, 16, 8, 0xFF000000\n"
      "CMake 13, 2, 0, 0, 16, 8, 200, 100, 0, 10\nCShow 13, 1\n"
      "CExtDraw 13, 18\nCExtPrm 13, 0, 20\nCExtPrm 13, 1, 4\n"
      "CExtPrm 13, 2, 2\nCExtPrm 13, 3, 2\nCExtPrm 13, 4, 2");
  ComposeFrame();
  // Over the empty page: each landed pixel weighed by alpha - 1 (the
  // object is opaque), nothing where no pixel lands.
  for (int y = 0; y < 8; ++y) {
    for (int x = -1; x <= 17; ++x) {
      uint32_t want = kBackground;
      if (x >= 0 && x < 4) want = Weighed(PicturePixel(x, y), still.alpha - 1);
      if (x >= 4 + moved.dx && x < 8 + moved.dx) want = Weighed(PicturePixel(x - moved.dx, y), moved.alpha - 1);
      EXPECT_EQ(Shown(200 + x, 100 + y), want) << x << ", " << y;
    }
  }
  EXPECT_EQ(Shown(200, 99), kBackground);
  EXPECT_EQ(Shown(200, 108), kBackground);

  RunScript("CExtPrm 13, 0, 21\nCPos 13, 300, 100");
  ComposeFrame();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(Shown(300 + x, 100 + y), Weighed(PicturePixel(x, y), still.alpha - 1)) << x << ", " << y;
    EXPECT_EQ(Shown(316, 100 + y), kBackground) << y;
  }
}

// The slot keeps no record of which command family filled it: a map made of
// palette colours, two to an entry, moves the picture like a built one.
TEST_F(PictureEffects, DisplacementReadsAMapWrittenAsPaletteColours) {
  // Entry 0: bytes 0 to 3 are colour 0 (alpha byte 255), dx 5 and dy 0 are
  // colour 1. No index bits: every pixel takes entry 0.
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "PalAlloc 4, 2\nPalSet 4, 0, 0xFF000000, 0, 0\nPalSet 4, 1, 5, 0, 0\n"
      "SMake 20, 16, 8, 0\n"
      "CMake 13, 2, 0, 0, 16, 8, 200, 100, 0, 10\nCShow 13, 1\n"
      "CExtDraw 13, 18\nCExtPrm 13, 0, 20\nCExtPrm 13, 1, 4");
  ComposeFrame();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Shown(200 + x, 100 + y), kBackground) << x << ", " << y;
    for (int x = 5; x < 21; ++x)
      EXPECT_EQ(Shown(200 + x, 100 + y), Weighed(PicturePixel(x - 5, y), 254)) << x << ", " << y;
    EXPECT_EQ(Shown(221, 100 + y), kBackground) << y;
  }
}

// Colours set as lookup-table words recolour the picture like a palette.
TEST_F(PictureEffects, PaletteRemapReadsColoursWrittenAsALookupTable) {
  // Row 0 holds the four colours; blue 0 takes entry 0, every other blue
  // entry 3.
  RunScript(
      "LoadPic 2, \"pic\"\n"
      "CMake 10, 2, 0, 0, 64, 8, 100, 50, 0, 10\nCShow 10, 1\n"
      "LTblAlloc 5, 1\nLTblSet2 5, 0, 1, 0, 0xFF112233\nLTblSet2 5, 0, 1, 3, 0xFF445566\n"
      "CExtDraw 10, 19\nCExtPrm 10, 1, 5\nCExtPrm 10, 2, 4\nCExtPrm 10, 3, 0xFF");
  ComposeFrame();
  for (int y = 50; y < 58; ++y) {
    EXPECT_EQ(Shown(100, y) & 0xFFFFFF, 0x112233u) << y;
    for (int x = 101; x < 164; ++x) EXPECT_EQ(Shown(x, y) & 0xFFFFFF, 0x445566u) << x << ", " << y;
  }
}

}  // namespace
}  // namespace emaki::test
