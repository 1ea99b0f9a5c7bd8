/*
 * Exercises FxMaskRange, which draws a source pixel when a value computed from the mask pixel lies
 * from P5 up to but not including P6, or is at least P7. The fixture's mask makes a pixel's index
 * equal its blue byte, so the first test can state its expectations as predicates on blue. The
 * second compares random pictures with a per-pixel model, and the third checks slot numbers,
 * clipping and the return value.
 */
#include "render/fx_mask_range.h"

#include <gtest/gtest.h>

#include <random>

#include "mask_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

class FxMaskRangeTest : public RenderTest {
 protected:
  // A 16 x 16 white source over black through a mask whose blue byte at (x, y)
  // is 16 y + x: every mask value 0..255 once.
  void SetUp() override {
    RenderTest::SetUp();
    MakeSurface(kSourceSlot, 16, 16, 0xFFFFFFFF);
    MakeSurface(kDestSlot, 16, 16, 0xFF000000);
    MakeSurface(kMaskSlot, 16, 16, 0);
    for (int i = 0; i < 256; ++i) Pixels(kMaskSlot)[i] = 0xAB000000u | static_cast<uint32_t>(i);
  }
  // Fills P1..P7 and leaves the other eleven parameters zero. The mask slot travels in param0,
  // apart from the parameter array, so it is set on the finished BlitArgs.
  int Draw(std::array<int32_t, 7> p) {
    int32_t params[18] = {p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
    Call call = CallFor({0, 0, 16, 16}, 0, 0);
    call.params = params;
    BlitArgs args = call.Args();
    args.param0 = kMaskSlot;
    return FxMaskRange(args);
  }
};

TEST_F(FxMaskRangeTest, WindowAndThreshold) {
  struct Case {
    const char* why;
    std::array<int32_t, 7> params;  // P1..P7
    // Worked values: with P1 = -1 and P4 = 255 the value is 255 - blue, so threshold 250 passes
    // blue 0..5. With P1 = 129, blue 255 gives 32895, past the signed 16-bit range, and ends as 0,
    // while 254 gives 32766 and is capped at 255.
    bool (*drawn)(int blue);
  } cases[] = {
      {"window 64..127", {1, 0, 0, 0, 64, 128, 256}, [](int b) { return b >= 64 && b < 128; }},
      {"threshold 128", {1, 0, 0, 0, 0, 0, 128}, [](int b) { return b >= 128; }},
      {"empty window, threshold off: nothing", {1, 0, 0, 0, 5, 5, 256}, [](int) { return false; }},
      {"threshold 0: everything", {1, 0, 0, 0, 0, 0, 0}, [](int) { return true; }},
      {"2 x blue capped at 255", {2, 0, 0, 0, 0, 0, 255}, [](int b) { return b >= 128; }},
      {"inverted blue", {-1, 0, 0, 255, 0, 0, 250}, [](int b) { return b <= 5; }},
      {"129 x 255 wraps to m = 0; 2 to 254 reach 255",
       {129, 0, 0, 0, 0, 0, 255},
       [](int b) { return b >= 2 && b != 255; }},
      {"window and threshold together",
       {1, 0, 0, 0, 10, 20, 250},
       [](int b) { return (b >= 10 && b < 20) || b >= 250; }},
      {"bias only: m = c everywhere", {0, 0, 0, 300, 0, 0, 255}, [](int) { return true; }},
  };
  for (const Case& c : cases) {
    // Cases share one destination, so white pixels left by the previous case would count as drawn.
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 256, 0xFF000000);
    ASSERT_EQ(Draw(c.params), 1) << c.why;
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(Hex(Pixels(kDestSlot)[i]), Hex(c.drawn(i) ? 0xFFFFFFFF : 0xFF000000)) << c.why << " blue " << i;
    }
  }
}

TEST_F(FxMaskRangeTest, PassingPixelsAreTheCoreBlitInEveryLoop) {
  std::mt19937 random(34);
  for (const PixelModel& model : AllLoopModels(0)) {
    FillRandom(kSourceSlot, random);
    FillRandom(kDestSlot, random);
    FillRandom(kMaskSlot, random);
    // Random pixels would hardly ever equal the key, so one is planted for the keyed models to
    // skip.
    PixelOf(kSourceSlot, 5, 5) = 0xCAFEF00D;
    PixelModel m = model;
    if (m.key != kNoColourKey) m.key = 0xCAFEF00D;
    int32_t params[18] = {1, 1, 0, -20, 40, 90, 200};
    const auto before = Snapshot(kDestSlot);
    // The mask is read at source coordinates, wherever the object lands, and
    // from the first clipped source column on.
    Call call = CallFor({3, 2, 15, 14}, -2, 4);
    call.params = params;
    call.key = m.key;
    call.colourAdd = m.add;
    BlitArgs args = call.Args();
    args.param0 = kMaskSlot;
    const DrawObject object = ObjectFor(m);
    CurrentDrawObject() = &object;
    ASSERT_EQ(FxMaskRange(args), 1);
    auto expected = before;
    for (int sy = 2; sy < 14; ++sy) {
      for (int sx = 3; sx < 15; ++sx) {
        // Source column 3 lands at -2, so dx = sx - 3 - 2, and columns 3 and 4 fall off the left
        // edge. Row 2 lands at 4, so dy = sy - 2 + 4.
        const int dx = sx - 5, dy = sy + 2;
        if (dx < 0 || dy >= 16) continue;
        const int mv = ModelMaskValue(PixelOf(kMaskSlot, sx, sy), params);
        const bool pass = (mv >= 40 && mv < 90) || mv >= 200;
        if (pass) expected[dy * 16 + dx] = ModelPixel(PixelOf(kSourceSlot, sx, sy), before[dy * 16 + dx], m);
      }
    }
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 16))
        << "mode " << m.blendMode << " constant " << m.constantAlpha << " tone " << m.toneLevel << " key " << m.key;
  }
}

TEST_F(FxMaskRangeTest, SlotsAndSmallMasks) {
  int32_t params[18] = {0, 0, 0, 0, 0, 0, 0};
  Call call = CallFor({0, 0, 16, 16}, 0, 0);
  call.params = params;
  BlitArgs args = call.Args();
  // An empty slot, a negative one, the first past the table and a huge one: each is refused with
  // 0.
  for (int32_t mask : {13, -5, kSurfaceSlotCount, 0x7FFFFFFF}) {
    args.param0 = mask;
    EXPECT_EQ(FxMaskRange(args), 0) << mask;
  }
  EXPECT_EQ(Pixels(kDestSlot)[0], 0xFF000000u);
  // A mask smaller than the source: pixels beyond it stay undrawn, though P7 = 0 passes every value.
  ResetSurfaceTable();
  MakeSurface(kSourceSlot, 16, 16, 0xFFFFFFFF);
  MakeSurface(kDestSlot, 16, 16, 0xFF000000);
  MakeSurface(kMaskSlot, 5, 3, 0);
  args.param0 = kMaskSlot;
  ASSERT_EQ(FxMaskRange(args), 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(PixelOf(kDestSlot, x, y), x < 5 && y < 3 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
  // Clipped away: 1 even with an empty mask slot.
  call.destRect = {-40, 0, -24, 16};
  // Args() is taken again because the rectangle has moved. Slot 13 returned 0 above, so a result
  // of 1 here means clipping is decided before the mask slot is looked up.
  args = call.Args();
  args.param0 = 13;
  EXPECT_EQ(FxMaskRange(args), 1);
}

}  // namespace
}  // namespace emaki::test
