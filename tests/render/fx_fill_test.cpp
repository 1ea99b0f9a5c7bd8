/*
 * Checks that FxFill blends the one colour in params[0] over an area of the destination, through
 * worked pixels, edge cases of the area and a comparison of the two render paths. Alpha, mode and
 * tone reach the effect through CurrentDrawObject(), so FillOver and the path comparison set it
 * before they call. FillOver checks the surroundings itself and returns one filled pixel, which
 * the worked examples compare with hand-computed values.
 */
#include "render/fx_fill.h"

#include <gtest/gtest.h>

#include <random>

#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

class FxFillTest : public RenderTest {
 protected:
  // Fills a 4 x 3 area at (1, 1) of a 6 x 5 destination of `background`.
  uint32_t FillOver(uint32_t background, uint32_t colour, const DrawObject& object, const int32_t* add = kNoAdd) {
    MakeSurface(kDestSlot, 6, 5, background);
    int32_t params[18] = {static_cast<int32_t>(colour)};
    // The area's size comes from this rectangle, 4 x 3, though no source surface is made. The
    // destination rectangle gives just the corner (1, 1); its 99s are ignored.
    const Rect source{7, 7, 11, 10};
    const Rect dest{1, 1, 99, 99};
    const Rect clip{0, 0, 6, 5};
    CurrentDrawObject() = &object;
    const BlitArgs args{kDestSlot, &dest, &clip, nullptr, kSourceSlot, &source, nullptr,     nullptr,
                        0,         0,     0,     params,  add,         0,       kNoColourKey};
    EXPECT_EQ(FxFill(args), 1);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
        if (!inside) {
          EXPECT_EQ(PixelOf(kDestSlot, x, y), background) << x << "," << y;
        }
      }
    }
    // Colour and background are uniform, so one inner pixel stands for the whole area.
    return PixelOf(kDestSlot, 2, 2);
  }
};

// In the mode 2 case e = 128 halves the lanes before they are added: blue 0x60 gives 48, and 48 +
// 16 = 0x40; alpha 255 gives 127, and 127 + 16 = 0x8F.
TEST_F(FxFillTest, WorkedExamples) {
  struct Case {
    const char* why;
    DrawObject object;
    uint32_t colour;
    uint32_t background;
    uint32_t expected;
  } cases[] = {
      {"opaque black in mode 0", Object(0, 255), 0xFF000000, 0x12345678, 0xFF000000},
      {"0x80FFFFFF over black: 127 per colour lane, alpha 64 + 127", Object(0, 255), 0x80FFFFFF, 0xFF000000,
       0xBF7F7F7F},
      {"white in mode 3 at Alpha 64: e = 64, each lane loses 63", Object(3, 64), 0xFFFFFFFF, 0xC8C8C8C8, 0x89898989},
      {"mode 2 adds W(C, e)", Object(2, 128), 0xFF204060, 0x10101010, 0x8F203040},
      {"colour 0 changes nothing in mode 1", Object(1, 100), 0x00000000, 0x55667788, 0x55667788},
      {"mode 1: e = (A x (a + 1)) >> 8 = 63", Object(1, 63), 0xFFFFFFFF, 0x00000000, 0x3F3F3F3F},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(FillOver(c.background, c.colour, c.object)), Hex(c.expected)) << c.why;
}

// At tone 0 the colour's own lanes drop out, so 0x123456 leaves no trace and the added 255s make
// white. Alpha still comes from the colour.
TEST_F(FxFillTest, ToneZeroWithWhiteKeepsTheColoursAlpha) {
  const int32_t add[4] = {255, 255, 255, 0};
  EXPECT_EQ(Hex(FillOver(0xFF000000, 0xFF123456, Object(0, 255, 0), add)), Hex(0xFFFFFFFF));
  // 0x80 alpha: e = 128 over black.
  EXPECT_EQ(Hex(FillOver(0xFF000000, 0x80123456, Object(0, 255, 0), add)),
            Hex(static_cast<uint32_t>((W(128, 128) + W(255, 127)) << 24 | 0x7F7F7F)));
}

TEST_F(FxFillTest, AreaAndResults) {
  int32_t params[18] = {static_cast<int32_t>(0xFF00FF00)};
  const Rect clip{0, 0, 8, 8};
  const Rect dest{6, 6, 0, 0};
  const Rect source{0, 0, 4, 4};
  BlitArgs args{kDestSlot, &dest, &clip, nullptr, kSourceSlot, &source, nullptr,     nullptr,
                0,         0,     0,     params,  kNoAdd,      0,       kNoColourKey};
  // This call must come before the surface is made: an empty destination slot is the one case here
  // that returns 0.
  EXPECT_EQ(FxFill(args), 0) << "empty destination slot";
  MakeSurface(kDestSlot, 8, 8, 0);
  // The source slot is empty and not tested; the area is cut by the clip.
  EXPECT_EQ(FxFill(args), 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The area would run from 6 to 9 both ways; the 8 x 8 clip leaves 6 and 7.
      EXPECT_EQ(PixelOf(kDestSlot, x, y), x >= 6 && y >= 6 ? 0xFF00FF00u : 0u) << x << "," << y;
    }
  }
  // A mirrored source size fills nothing; so does a clip that empties it.
  MakeSurface(kDestSlot, 8, 8, 0);
  const Rect mirrored{3, 0, -1, 4};
  args.sourceRect = &mirrored;
  // The width is -1 - 3 = -4. This fill and the next are proved empty by the final pixel check,
  // since the surface is not cleared again before it.
  EXPECT_EQ(FxFill(args), 1);
  const Rect away{20, 20, 30, 30};
  args.sourceRect = &source;
  args.destClip = &away;
  EXPECT_EQ(FxFill(args), 1);
  // Bounds: without a clip the area still stays inside the surface.
  args.destClip = nullptr;
  EXPECT_EQ(FxFill(args), 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(PixelOf(kDestSlot, x, y), x >= 6 && y >= 6 ? 0xFF00FF00u : 0u) << x << "," << y;
    }
  }
}

TEST_F(FxFillTest, FastAndScalarAgreeInEveryMode) {
  std::mt19937 random(11);
  for (int mode = 0; mode < 5; ++mode) {
    for (int round = 0; round < 8; ++round) {
      const DrawObject object =
          Object(mode, static_cast<int>(random() % 256), round & 1 ? 255 : static_cast<int>(random() % 255));
      const uint32_t colour =
          round == 0 ? 0xFF000000u | static_cast<uint32_t>(random()) : static_cast<uint32_t>(random());
      const int32_t add[4] = {static_cast<int32_t>(random() % 100), 3, 0, 0};
      int32_t params[18] = {static_cast<int32_t>(colour)};
      const Rect dest{1, 2, 0, 0};
      // A width of 29 is seven groups of four and one pixel over, so both the grouped and the
      // leftover code run.
      const Rect source{0, 0, 29, 7};
      const Rect clip{0, 0, 31, 11};
      const BlitArgs args{kDestSlot, &dest, &clip, nullptr, kSourceSlot, &source, nullptr,     nullptr,
                          0,         0,     0,     params,  add,         0,       kNoColourKey};
      CurrentDrawObject() = &object;
      std::vector<uint32_t> results[2];
      for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
        // The seed depends on round and mode but not on the path, so both paths fill over
        // identical pixels.
        std::mt19937 same(round * 31 + mode);
        MakeSurface(kDestSlot, 31, 11, 0);
        FillRandom(kDestSlot, same);
        ActiveRenderPath() = path;
        ASSERT_EQ(FxFill(args), 1);
        results[path == RenderPath::kScalar] = Snapshot(kDestSlot);
      }
      ASSERT_TRUE(SamePixels(results[1], results[0], 31)) << "mode " << mode << " round " << round;
    }
  }
}

}  // namespace
}  // namespace emaki::test
