/*
 * Checks the wave blit, which shifts rows sideways and picks rows from further up or down by two
 * sine waves that advance from row to row. The first three parameters are the amplitude, starting
 * phase and phase step of the sideways wave, the next three the same for the vertical one. Check
 * draws through FxWave and compares the full destination with ModelWave, a pixel by pixel model
 * that works on a snapshot taken before the draw. Other tests state pixels by hand or look at
 * bounds and results.
 */
#include "render/fx_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pixel_model.h"
#include "render_fixture.h"
#include "script/fixed_math.h"

namespace emaki::test {
namespace {

// The rows of the wave as described, one pixel at a time, into `expected`.
void ModelWave(std::vector<uint32_t>& expected, int destWidth, const Rect& source, int left, int top, const Rect& clip,
               const Rect& sourceClip, const int32_t p[6], const PixelModel& m) {
  // Rows are clamped below but columns are not, so a caller has to keep the rectangle's columns
  // inside the source surface.
  const int w = source.right - source.left, h = source.bottom - source.top;
  // Phases wrap as 32-bit sums.
  uint32_t hp = static_cast<uint32_t>(p[1]), vp = static_cast<uint32_t>(p[4]);
  // The phases step in the loop header, so a row skipped by continue above the clip still advances
  // them; otherwise the rows below would take the wave of earlier rows.
  for (int r = 0; r < h; ++r, hp += static_cast<uint32_t>(p[2]), vp += static_cast<uint32_t>(p[5])) {
    const int y = top + r;
    if (y >= clip.bottom) break;
    if (y < clip.top) continue;
    // A sine of 65536 stands for 1, so amplitude 8 at a quarter turn gives 8. Rounding goes down:
    // amplitude 1 gives 0 for a positive sine below 65536 and -1 for a negative one. The product
    // is a double because large amplitudes would overflow 32 bits.
    const int shift =
        static_cast<int>(std::floor(SinFixed(static_cast<int32_t>(hp)) * static_cast<double>(p[0]) / 65536.0));
    const int offset =
        static_cast<int>(std::floor(SinFixed(static_cast<int32_t>(vp)) * static_cast<double>(p[3]) / 65536.0));
    // A positive offset reads from further up. With offset 10 even the last of ten rows asks for 9
    // - 10 = -1 and is held at the clip's top row.
    int row = source.top + r - offset;
    if (row < sourceClip.top)
      row = sourceClip.top;
    else if (row >= sourceClip.bottom)
      row = sourceClip.bottom - 1;
    for (int i = 0; i < w; ++i) {
      const int x = left + shift + i;
      if (x >= clip.right) break;
      if (x < clip.left) continue;
      uint32_t& d = expected[y * destWidth + x];
      d = ModelPixel(PixelOf(kSourceSlot, source.left + i, row), d, m);
    }
  }
}

class FxWaveTest : public RenderTest {
 protected:
  // A 12 x 10 source whose pixel (x, y) is 0xFF00YYXX over a 24 x 16 black destination.
  void SetUp() override {
    RenderTest::SetUp();
    MakeSurface(kSourceSlot, 12, 10, 0);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) PixelOf(kSourceSlot, x, y) = 0xFF000000u | (y << 8) | x;
    }
    MakeSurface(kDestSlot, 24, 16, 0xFF000000);
  }
  // Refills the destination first, so one test can call it repeatedly without earlier drawings
  // showing through.
  void Check(const Rect& source, int left, int top, const Rect& clip, std::array<int32_t, 6> params,
             const PixelModel& m = {}, const char* why = "") {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 24 * 16, 0xFF000000);
    int32_t p[18] = {params[0], params[1], params[2], params[3], params[4], params[5]};
    Call call = CallFor(source, left, top);
    call.destRect.right += 50;  // ignored: the wave never scales
    call.destClip = clip;
    call.params = p;
    call.key = m.key;
    call.colourAdd = m.add;
    const DrawObject object = ObjectFor(m);
    CurrentDrawObject() = &object;
    auto expected = Snapshot(kDestSlot);
    // The model clamps rows to the whole 12 x 10 source surface.
    ModelWave(expected, 24, source, left, top, clip, {0, 0, 12, 10}, p, m);
    ASSERT_EQ(FxWave(call.Args()), 1) << why;
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 24)) << why;
  }
};

TEST_F(FxWaveTest, WorkedShifts) {
  const Rect all{0, 0, 24, 16};
  struct Case {
    const char* why;
    std::array<int32_t, 6> params;
  } cases[] = {
      {"all zero: the unscaled blit", {0, 0, 0, 0, 0, 0}},
      {"P1 = 8 at a quarter turn: 8 right", {8, 16384, 0, 0, 0, 0}},
      {"P1 = 1 at sine -65536: 1 left", {1, 49152, 0, 0, 0, 0}},
      {"P1 = 1 at a sine below 65536: no shift", {1, 1000, 0, 0, 0, 0}},
      {"P4 = 10 at a quarter turn: rows from 10 above", {0, 0, 0, 10, 16384, 0}},
      {"both waves advancing per row", {5, 3000, 7000, 3, -2000, 9000}},
      {"phases that wrap", {6, 0x7FFFF000, 0x30000000, 4, -0x7FFFFFFF, 0x40000001}},
  };
  // At left 4 the twelve columns cover 4 to 15, so a shift of 8 puts them at 12 to 23, just inside
  // the width of 24. In the wrapping case 0x7FFFF000 + 0x30000000 passes the largest signed value
  // on the second row.
  for (const Case& c : cases) Check({0, 0, 12, 10}, 4, 3, all, c.params, {}, c.why);
}

TEST_F(FxWaveTest, ExampleValuesByHand) {
  int32_t p[18] = {8, 16384, 0, 0, 0, 0};
  Call call = CallFor({0, 0, 12, 10}, 4, 3);
  call.params = p;
  ASSERT_EQ(FxWave(call.Args()), 1);
  // Columns 4..11 keep their old pixels; the row lands at 12..23.
  EXPECT_EQ(PixelOf(kDestSlot, 11, 3), 0xFF000000u);
  // Column 13 is 4 + 8 + 1, so it shows source column 1. The next check takes the far corner, 4 +
  // 8 + 11 = 23 and 3 + 9 = 12.
  EXPECT_EQ(PixelOf(kDestSlot, 13, 3), 0xFF000001u);
  EXPECT_EQ(PixelOf(kDestSlot, 23, 12), 0xFF000000u | (9 << 8) | 11);
  // The vertical wave: every row shows the row 10 above its own, so all
  // 10 rows show source row 0.
  std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 24 * 16, 0xFF000000);
  int32_t q[18] = {0, 0, 0, 10, 16384, 0};
  call.params = q;
  ASSERT_EQ(FxWave(call.Args()), 1);
  // Column 5 is 4 + 1 with no sideways shift, hence source column 1.
  for (int r = 0; r < 10; ++r) EXPECT_EQ(PixelOf(kDestSlot, 5, 3 + r), 0xFF000001u) << r;
}

TEST_F(FxWaveTest, ClippingKeepsTheWaveOfTheRowsBelow) {
  const std::array<int32_t, 6> params{5, 3000, 7000, 3, -2000, 9000};
  // Three rows lie above the destination, so its row 0 is picture row 3 and must have the phase
  // 3000 + 3 x 7000 = 24000.
  Check({0, 0, 12, 10}, 4, -3, {0, 0, 24, 16}, params, {}, "partly above the destination");
  // Picture rows 0 and 1 are above this clip; the first one drawn is row 2, with phase 17000.
  Check({0, 0, 12, 10}, 4, 3, {6, 5, 14, 9}, params, {}, "a small clip");
  Check({0, 0, 12, 10}, -6, 3, {0, 0, 24, 16}, params, {}, "partly left of it");
}

TEST_F(FxWaveTest, EveryLoop) {
  PixelModel base;
  for (int keyed = 0; keyed < 2; ++keyed) {
    for (int constant = 0; constant < 2; ++constant) {
      for (int mode = 0; mode < 4; ++mode) {
        for (int tone = 0; tone < 2; ++tone) {
          PixelModel m;
          m.blendMode = mode;
          m.alpha = 90 + 30 * mode;
          m.toneLevel = tone ? 150 : 255;
          m.constantAlpha = constant != 0;
          // Matches source pixel (4, 5), which lies inside the rectangle drawn below.
          m.key = keyed ? 0xFF000504u : kNoColourKey;
          m.add[0] = 20;
          m.add[2] = -30;
          Check({1, 1, 11, 9}, 4, 3, {0, 0, 24, 16}, {5, 3000, 7000, 3, -2000, 9000}, m, "loop");
        }
      }
    }
  }
}

TEST_F(FxWaveTest, ReadsStayInsideTheSurfaces) {
  struct Case {
    const char* why;
    Rect source;
    bool withSourceClip;
    Rect sourceClip;
    int32_t p[6];
  } cases[] = {
      {"source wider than its surface", {-5, 0, 20, 10}, true, {0, 0, 12, 10}, {3, 100, 900, 40, 0, 3000}},
      {"source clip past the surface", {0, 0, 12, 10}, true, {-50, -50, 100, 100}, {0, 0, 0, 1000, 16384, 0}},
      {"no source clip", {2, 2, 8, 8}, false, {}, {0, 0, 0, 1000, 16384, 0}},
      {"huge amplitudes", {0, 0, 12, 10}, true, {0, 0, 12, 10}, {0x7FFFFFFF, 16384, 1, -0x7FFFFFFF, 16384, 5}},
  };
  // The model is left out here, since it does not clamp columns. In the last case the first row's
  // shift is 2147483647, and adding left 2 to it no longer fits in 32 signed bits.
  for (const Case& c : cases) {
    int32_t p[18] = {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]};
    Call call = CallFor(c.source, 2, 2);
    call.params = p;
    call.withSourceClip = c.withSourceClip;
    call.sourceClip = c.sourceClip;
    EXPECT_EQ(FxWave(call.Args()), 1) << c.why;
    // Without a destination clip the surface itself has to bound the writes.
    call.withDestClip = false;
    EXPECT_EQ(FxWave(call.Args()), 1) << c.why;
  }
  // Without a source clip the rows stay inside the source rectangle.
  std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 24 * 16, 0xFF000000);
  int32_t p[18] = {0, 0, 0, 1000, 16384, 0};
  Call call = CallFor({2, 2, 8, 8}, 0, 0);
  call.params = p;
  call.withSourceClip = false;
  ASSERT_EQ(FxWave(call.Args()), 1);
  // Row 5 asks for 2 + 5 - 1000 = -993 and is held at 2, the top of the rectangle; destination
  // column 0 shows source column 2.
  for (int r = 0; r < 6; ++r) EXPECT_EQ(PixelOf(kDestSlot, 0, r), 0xFF000202u) << r;
}

TEST_F(FxWaveTest, SlotsAndEmptySources) {
  Call call = CallFor({0, 0, 12, 10}, 0, 0);
  BlitArgs args = call.Args();
  args.sourceSurface = 30;
  EXPECT_EQ(FxWave(args), 0);
  args = call.Args();
  args.destSurface = -1;
  EXPECT_EQ(FxWave(args), 0);
  // A mirrored source has width 0 - 12 = -12. Unlike the bad slots above it counts as a finished
  // draw with nothing to show.
  call = CallFor({12, 0, 0, 10}, 0, 0);
  EXPECT_EQ(FxWave(call.Args()), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0xFF000000u);
}

}  // namespace
}  // namespace emaki::test
