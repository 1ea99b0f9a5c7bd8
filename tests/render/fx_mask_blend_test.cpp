/*
 * Runs FxMaskBlend and FxMaskBlendOffset, which blend a source over a destination with a strength
 * m taken from a third surface. The first four parameters, three byte weights and a bias, turn a
 * mask pixel into m, and param0 names the mask's slot; it is set on the args after a Call has
 * built them. Hand-worked single pixels pin the arithmetic, and random surfaces are then compared
 * with ModelMaskValue and ModelMaskBlend. The offset variant also reads where the mask starts, so
 * its mask pixels encode their own position.
 */
#include "render/fx_mask_blend.h"

#include <gtest/gtest.h>

#include <random>

#include "mask_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

class FxMaskBlendTest : public RenderTest {
 protected:
  // One source pixel over one destination pixel through one mask pixel.
  uint32_t OnePixel(uint32_t source, uint32_t dest, uint32_t mask, std::array<int32_t, 4> weights,
                    const PixelModel& model) {
    MakeSurface(kSourceSlot, 1, 1, source);
    MakeSurface(kDestSlot, 1, 1, dest);
    MakeSurface(kMaskSlot, 1, 1, mask);
    int32_t params[18] = {weights[0], weights[1], weights[2], weights[3]};
    Call call = CallFor({0, 0, 1, 1}, 0, 0);
    call.params = params;
    call.key = model.key;
    BlitArgs args = call.Args();
    args.param0 = kMaskSlot;
    const DrawObject object = ObjectFor(model);
    CurrentDrawObject() = &object;
    // EXPECT is needed here because the ASSERT macros of gtest return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(FxMaskBlend(args), 1);
    return PixelOf(kDestSlot, 0, 0);
  }
};

// Fields not set here keep PixelModel's defaults. Passing false for constantAlpha gives the
// per-pixel alpha case.
PixelModel Mode(int mode, int alpha, bool constantAlpha = true) {
  PixelModel m;
  m.blendMode = mode;
  m.alpha = alpha;
  m.constantAlpha = constantAlpha;
  return m;
}

TEST_F(FxMaskBlendTest, WorkedExamples) {
  PixelModel keyed = Mode(0, 255);
  // The key equals the white source pixel; without it, m = 255 would give 0xFEFDFDFD instead of
  // the old destination.
  keyed.key = 0xFFFFFFFF;
  // The expected words can be worked with halved weights, as for lines. With e = 254, 255 * 127 >>
  // 7 is 253, or 0xFD; the alpha lane gains 255 * 1 >> 7 = 1 from the destination and becomes
  // 0xFE. With e = 128 both halves are 64 and give 127, so alpha is again 0xFE.
  struct Case {
    const char* why;
    uint32_t source, dest, mask;
    std::array<int32_t, 4> weights;
    PixelModel model;
    uint32_t expected;
  } cases[] = {
      {"bias only, mode 0: e = 254, not white", 0xFFFFFFFF, 0xFF000000, 0, {0, 0, 0, 255}, Mode(0, 255), 0xFEFDFDFD},
      {"mode 0 ignores Alpha", 0xFFFFFFFF, 0xFF000000, 0, {0, 0, 0, 255}, Mode(0, 100), 0xFEFDFDFD},
      {"mode 1 at Alpha 128: e = 128", 0xFFFFFFFF, 0xFF000000, 0, {0, 0, 0, 255}, Mode(1, 128), 0xFE7F7F7F},
      {"per-pixel alpha 255: c1 = 254, e = 253",
       0xFFFFFFFF,
       0xFF000000,
       0,
       {0, 0, 0, 255},
       Mode(0, 255, false),
       0xFEFDFDFD},
      {"red byte as mask: m = 16, e = 15", 0xFFFFFFFF, 0xFF000000, 0x00102030, {0, 0, 1, 0}, Mode(0, 255), 0xFE0F0F0F},
      {"129 x 255 wraps to -32641: m = 0",
       0xFFFFFFFF,
       0xFF000000,
       0x000000FF,
       {129, 0, 0, 0},
       Mode(0, 255),
       0xFF000000},
      {"129 x 254 is 32766: m = 255", 0xFFFFFFFF, 0xFF000000, 0x000000FE, {129, 0, 0, 0}, Mode(0, 255), 0xFEFDFDFD},
      {"additive at m = 255", 0xFF808080, 0xFF404040, 0, {0, 0, 0, 255}, Mode(2, 255), 0xFFBFBFBF},
      {"subtractive reduces alpha too", 0xFF808080, 0xFF404040, 0, {0, 0, 0, 255}, Mode(3, 255), 0x02000000},
      {"all parameters 0: m = 0 keeps the destination",
       0xFFFFFFFF,
       0x12345678,
       0xFFFFFFFF,
       {0, 0, 0, 0},
       Mode(0, 255),
       0x12345678},
      {"a keyed pixel is untouched at m = 255", 0xFFFFFFFF, 0x12345678, 0, {0, 0, 0, 255}, keyed, 0x12345678},
      {"each sum saturates: 32767 + 32640 stays 32767, minus 32768 is -1",
       0xFFFFFFFF,
       0xFF000000,
       0x00FFFFFF,
       {128, 128, 128, -32768},
       Mode(0, 255),
       0xFF000000},
      {"only the low 16 bits of a weight count",
       0xFFFFFFFF,
       0xFF000000,
       0x00102030,
       {0, 0, 65536 + 1, 0},
       Mode(0, 255),
       0xFE0F0F0F},
  };
  // The weights apply to the low byte, the one above it and the red byte, in that order, and a
  // product keeps 16 bits: 129 * 255 = 32895 becomes -32641. Sums saturate one by one; a wide sum
  // of three 32640s less 32768 would be 65152 and give m = 255 instead of 0.
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(OnePixel(c.source, c.dest, c.mask, c.weights, c.model)), Hex(c.expected)) << c.why;
    Reset();
  }
}

TEST_F(FxMaskBlendTest, MatchesTheModelInEveryLoop) {
  // The fixed seed repeats the same pixels on each run. The generator runs on across the models,
  // so they do not share one picture.
  std::mt19937 random(16);
  for (const PixelModel& model : AllLoopModels(0)) {
    Reset();
    MakeSurface(kSourceSlot, 9, 7, 0);
    MakeSurface(kDestSlot, 11, 8, 0);
    MakeSurface(kMaskSlot, 9, 7, 0);
    FillRandom(kSourceSlot, random);
    FillRandom(kDestSlot, random);
    FillRandom(kMaskSlot, random);
    // Random pixels would hardly ever equal the key, so one is planted inside the source
    // rectangle. This must come after FillRandom, which would overwrite it.
    PixelOf(kSourceSlot, 3, 3) = 0xCAFEF00D;
    PixelModel m = model;
    if (m.key != kNoColourKey) m.key = 0xCAFEF00D;
    int32_t params[18] = {1, 2, -1, 40};
    const auto before = Snapshot(kDestSlot);
    Call call = CallFor({1, 1, 9, 7}, 2, 1);
    call.params = params;
    call.key = m.key;
    call.colourAdd = m.add;
    BlitArgs args = call.Args();
    args.param0 = kMaskSlot;
    const DrawObject object = ObjectFor(m);
    CurrentDrawObject() = &object;
    ASSERT_EQ(FxMaskBlend(args), 1);
    auto expected = before;
    for (int y = 1; y < 7; ++y) {
      for (int x = 1; x < 9; ++x) {
        // The source rectangle starts at (1, 1) and lands at (2, 1), so x moves by one and y
        // stays. The mask is read at the source position, not at the destination's.
        const int dx = x + 1, dy = y;
        const int mv = ModelMaskValue(PixelOf(kMaskSlot, x, y), params);
        expected[dy * 11 + dx] = ModelMaskBlend(PixelOf(kSourceSlot, x, y), before[dy * 11 + dx], mv, m);
      }
    }
    // The whole surface is compared, so pixels outside the 8 by 6 block must still hold their old
    // values.
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 11))
        << "mode " << m.blendMode << " constant " << m.constantAlpha << " tone " << m.toneLevel << " key " << m.key;
  }
}

// The bias alone gives m = 255, so a mask pixel read as 0 beyond the edge would still draw. The
// unchanged pixels therefore show that such positions are skipped, not treated as an empty mask.
TEST_F(FxMaskBlendTest, MaskPixelsOutsideTheMaskSurfaceAreNotDrawn) {
  MakeSurface(kSourceSlot, 6, 6, 0xFFFFFFFF);
  MakeSurface(kDestSlot, 6, 6, 0xFF000000);
  MakeSurface(kMaskSlot, 3, 2, 0);
  int32_t params[18] = {0, 0, 0, 255};
  Call call = CallFor({0, 0, 6, 6}, 0, 0);
  call.params = params;
  BlitArgs args = call.Args();
  args.param0 = kMaskSlot;
  ASSERT_EQ(FxMaskBlend(args), 1);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(Hex(PixelOf(kDestSlot, x, y)), Hex(x < 3 && y < 2 ? 0xFEFDFDFD : 0xFF000000)) << x << "," << y;
    }
  }
}

// The order of the steps matters: the mask slot stays empty for the bad slot numbers and for the
// clipped call, and gets its surface just before the mirrored one.
TEST_F(FxMaskBlendTest, SlotsAndClipping) {
  MakeSurface(kSourceSlot, 4, 4, 0xFFFFFFFF);
  MakeSurface(kDestSlot, 4, 4, 0xFF000000);
  int32_t params[18] = {0, 0, 0, 255};
  Call call = CallFor({0, 0, 4, 4}, 0, 0);
  call.params = params;
  BlitArgs args = call.Args();
  struct Case {
    const char* why;
    int32_t mask;
    int expected;
  } cases[] = {
      {"empty mask slot", kMaskSlot, 0},
      {"negative mask number", -1, 0},
      {"mask number past the table", kSurfaceSlotCount, 0},
      {"huge mask number", 0x7FFFFFFF, 0},
  };
  for (const Case& c : cases) {
    args.param0 = c.mask;
    EXPECT_EQ(FxMaskBlend(args), c.expected) << c.why;
    EXPECT_EQ(FxMaskBlendOffset(args), c.expected) << c.why;
  }
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0xFF000000u);
  // Clipped away: 1 whatever the mask slot holds.
  call.destRect = {10, 10, 14, 14};
  // The destination rectangle lies wholly outside the 4 by 4 surface. With the mask slot still
  // empty, a return of 1 shows that clipping is decided before the mask is looked up.
  args = call.Args();
  args.param0 = kMaskSlot;
  EXPECT_EQ(FxMaskBlend(args), 1);
  // A reversed (mirrored) source draws nothing.
  MakeSurface(kMaskSlot, 4, 4, 0);
  call = CallFor({4, 0, 0, 4}, 0, 0);
  call.params = params;
  args = call.Args();
  args.param0 = kMaskSlot;
  // The mask exists by now and the bias is 255, so the untouched pixel is due to the reversed
  // rectangle and not to the mask.
  EXPECT_EQ(FxMaskBlend(args), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0xFF000000u);
}

// The offset mask: mask pixel (P5 + x - L, P6 + y - T) for source pixel (x, y).
class FxMaskBlendOffsetTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    MakeSurface(kSourceSlot, 8, 8, 0xFFFFFFFF);
    MakeSurface(kDestSlot, 8, 8, 0xFF000000);
    MakeSurface(kMaskSlot, 8, 8, 0);
    // Red byte of mask pixel (x, y) is 10 x + y + 1: every mask pixel tells where it lies.
    for (int y = 0; y < 8; ++y) {
      // The values run from 1 to 78 and no two are equal, because y stays below 10. The weights of
      // these tests pick the red byte, so m is this number.
      for (int x = 0; x < 8; ++x) PixelOf(kMaskSlot, x, y) = static_cast<uint32_t>(10 * x + y + 1) << 16;
    }
  }
  static uint32_t Expected(int mx, int my) {
    // Positions outside the 8 by 8 mask leave the destination as SetUp filled it.
    if (mx < 0 || my < 0 || mx >= 8 || my >= 8) return 0xFF000000;
    const int32_t weights[4] = {0, 0, 1, 0};
    return ModelMaskBlend(0xFFFFFFFF, 0xFF000000, ModelMaskValue(PixelOf(kMaskSlot, mx, my), weights), Mode(0, 255));
  }
};

TEST_F(FxMaskBlendOffsetTest, MaskRectangleStartsAtP5P6) {
  // Clipping must move the start of the mask along with the source. In the third case the first
  // drawn pixel is (3, 2), which is source (4, 4), and its mask pixel is (4 + 4 - 2, 1 + 4 - 3) =
  // (6, 2). In the fourth, the first two columns and the last two rows fall outside the mask.
  struct Case {
    const char* why;
    Rect source;
    int destX, destY;
    Rect destClip;
    int32_t p5, p6;
  } cases[] = {
      {"P5 = L, P6 = T as effect 2", {2, 3, 6, 7}, 1, 1, {0, 0, 8, 8}, 2, 3},
      {"P5 = P6 = 0", {2, 3, 6, 7}, 1, 1, {0, 0, 8, 8}, 0, 0},
      {"left 2 and top 1 clipped away", {2, 3, 6, 7}, 1, 1, {3, 2, 8, 8}, 4, 1},
      {"negative P5 reaches outside the mask", {0, 0, 5, 5}, 0, 0, {0, 0, 8, 8}, -2, 5},
      {"far outside", {0, 0, 5, 5}, 0, 0, {0, 0, 8, 8}, 0x7FFFFFF0, -0x7FFFFFF0},
  };
  for (const Case& c : cases) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 64, 0xFF000000);
    int32_t params[18] = {0, 0, 1, 0, c.p5, c.p6};
    Call call = CallFor(c.source, c.destX, c.destY);
    call.destClip = c.destClip;
    call.params = params;
    BlitArgs args = call.Args();
    args.param0 = kMaskSlot;
    ASSERT_EQ(FxMaskBlendOffset(args), 1) << c.why;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int sx = c.source.left + x - c.destX, sy = c.source.top + y - c.destY;
        // Just the left and top of the clip are tested, since right and bottom equal the surface
        // size in each case; a case with a smaller clip there would need two more terms.
        const bool covered = sx >= c.source.left && sx < c.source.right && sy >= c.source.top && sy < c.source.bottom &&
                             x >= c.destClip.left && y >= c.destClip.top;
        const uint32_t expected =
            covered ? Expected(int(int64_t{c.p5} + sx - c.source.left), int(int64_t{c.p6} + sy - c.source.top))
                    : 0xFF000000;
        ASSERT_EQ(Hex(PixelOf(kDestSlot, x, y)), Hex(expected)) << c.why << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace emaki::test
