/*
 * Draws thick lines and polylines into a 40 by 32 surface and compares the pixels with hand-worked
 * values, geometric bounds and slow reference models. Axis-aligned lines are modelled as a lattice
 * of whole pixels, slanted ones by walking the edges of a rotated rectangle; both turn across and
 * along coordinates into a coverage and blend through the same pixel function. A test points
 * CurrentDrawObject at its draw object before it draws, and copies the surface for the model
 * first, because the blend reads the old pixels. Polylines are compared with single lines drawn by
 * FxLine, so they rest on the line tests.
 */
#include "render/fx_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "geometry_fixture.h"
#include "render_fixture.h"
#include "script/fixed_math.h"

namespace emaki::test {
namespace {

// The line blend as described: weights from coverage and alpha, 16-bit
// lane products, saturated sums, clamped bytes.
uint32_t ModelLinePixel(uint32_t colour, uint32_t dest, int cov, int alpha, int destWeightB, const int add[4]) {
  // Alpha may be negative: a subtractive line passes -255, so at full coverage ws is -255 and the
  // source product takes colour away.
  const int ws = cov * alpha / 255;
  // Coverage moves the destination weight from 255, which keeps the old pixel, towards
  // destWeightB. With destWeightB 155 and coverage 127 it is 255 - 100 * 127 / 255 = 206.
  const int wd = 255 - (255 - destWeightB) * cov / 255;
  int out[4];
  for (int lane = 0; lane < 4; ++lane) {
    const int c = LaneOf(colour, lane), d = LaneOf(dest, lane);
    // Weights are halved with rounding, so 255 becomes 128 and c * 128 >> 7 gives c back exactly;
    // halving to 127 would turn 255 into 253. The right shift rounds down, for negative products
    // too.
    int sum = ((c * ((ws + 1) >> 1)) >> 7) + ((d * ((wd + 1) >> 1)) >> 7);
    // The add does not depend on the coverage, so a pixel inside the figure with coverage 0 still
    // changes when add is not zero.
    sum = std::clamp(sum, -32768, 32767) + add[lane];
    out[lane] = std::clamp(std::clamp(sum, -32768, 32767), 0, 255);
  }
  return FromLanes(out);
}

// Here a runs across the line and t along it, both counted from the outer edge of the margin. The
// sides ramp over 16 units: for width 4, a = 8 gives 127, 16 to 64 gives 255, 72 gives 127 and 80
// or more gives 0. The ends have no ramp; t below 16 or from farLimit on is cut off hard.
int ModelCoverage(int64_t a, int64_t t, int64_t width, int64_t farLimit) {
  if (a < 0 || t < 16 || t >= farLimit) return 0;
  if (a < 16) return static_cast<int>(255 * a / 16);
  if (a < 16 * width) return 255;
  if (a < 16 * (width + 1)) return static_cast<int>(255 * (16 * (width + 1) - a) / 16);
  return 0;
}

// An axis-aligned segment of whole pixels: the along coordinate moves by
// exactly 16 a pixel and the across one by A / (vmax - vmin), which the
// widths used here divide, so the figure is its (u, v) lattice, less its
// bottom row, which the scan never draws.
void ModelAxisLine(std::vector<uint32_t>& expected, int destWidth, const Rect& clip, const LineSegment& s, int alpha,
                   int destWeightB, const int add[4]) {
  // (ex, ey) is the unit direction. One of the two is 0, so the sum of both distances below is the
  // length in pixels.
  const int ex = (s.x1 > s.x0) - (s.x1 < s.x0), ey = (s.y1 > s.y0) - (s.y1 < s.y0);
  const int64_t n = std::abs(s.x1 - s.x0) + std::abs(s.y1 - s.y0);
  const int64_t length = 16 * n, w = s.width;
  // The divisions drop their fractions, so odd widths are spread over fewer than width + 2 pixels.
  // Width 4 gives v from -3 to 3 and 96 / 6 = 16 units a pixel; width 3 gives -2 to 2 and 80 / 4 =
  // 20.
  const int64_t vmin = -1 - (8 * w) / 16, vmax = ((w + 2) * 16 - 8 * w) / 16 - 1;
  // Positive extensions lengthen the line in whole pixels and negative ones shorten it: before =
  // -3 gives umin = 2. The extra -1 is the near margin, where t is below 16 and nothing is
  // covered.
  const int64_t umin = -int64_t{s.before} - 1, umax = ((s.after + 2) * 16 + length) / 16 - 1;
  const int64_t farLimit = (length + s.before + s.after + 1) * 16;
  std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> figure;  // (y, x) -> (a, t)
  int64_t bottom = INT64_MIN;
  for (int64_t u = umin; u <= umax; ++u) {
    for (int64_t v = vmin; v <= vmax; ++v) {
      // v is laid at right angles to the direction, so lattice points fall on distinct pixels and
      // no map entry is overwritten.
      const int64_t x = s.x0 + ey * v + ex * u, y = s.y0 - ex * v + ey * u;
      const int64_t across = (w + 2) * 16;
      // Width 5 would give 112 / 6, which is not whole, so that width appears in the slanted tests
      // instead.
      EXPECT_EQ(across % (vmax - vmin), 0) << "width " << w << " has no exact model";
      figure[{y, x}] = {(v - vmin) * across / (vmax - vmin), (u - umin) * 16};
      bottom = std::max(bottom, y);
    }
  }
  for (const auto& [at, coords] : figure) {
    const auto [y, x] = at;
    // The bottom row is known only once the whole figure is laid out, hence this second pass. The
    // clip test also keeps the index below inside the buffer, so the clip must lie within the
    // surface.
    if (y == bottom || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
    uint32_t& d = expected[y * destWidth + x];
    d = ModelLinePixel(s.colour, d, ModelCoverage(coords.first, coords.second, w, farLimit), alpha, destWeightB, add);
  }
}

// The scan conversion of a thick line as the renderer is specified, written
// plainly: one stepper per edge and per coverage coordinate, every row and
// every pixel stepped one at a time, no runs and no lanes.
struct ModelStep {
  int64_t sign = 0, whole = 0, fraction = 0, accumulator = 0;
  // The 16.16 walk of `extent` units over `steps` steps, the fraction
  // rounded up; nothing moves over no steps or no extent.
  ModelStep(int64_t extent, int64_t steps) {
    if (steps <= 0 || extent == 0) return;
    sign = extent < 0 ? -1 : 1;
    const int64_t a = extent < 0 ? -extent : extent;
    whole = a / steps * sign;
    // Rounding up makes the walk arrive on time: 1 unit over 3 steps gives 21846, and three of
    // these pass 65536 at the third step. Rounded down, 3 * 21845 = 65535 would miss the last
    // unit.
    fraction = ((a % steps) * 65536 + steps - 1) / steps;
  }
  void Walk(int64_t& position) {
    position += whole;
    accumulator += fraction;
    // A carry adds one more unit in the direction that whole already has: 10 units over 4 steps
    // move by 2, 3, 2 and 3.
    if (accumulator >= 65536) {
      accumulator -= 65536;
      position += sign;
    }
  }
};

// Halves go away from zero on both sides, 32768 to 1 and -32768 to -1, so mirrored corners round
// alike. Adding a half and shifting would send -32768 to 0.
int64_t ModelRound(int64_t q) { return q >= 0 ? (q + 32768) / 65536 : -((-q + 32768) / 65536); }

void ModelSlantedLine(std::vector<uint32_t>& expected, int destWidth, const Rect& clip, const LineSegment& s, int alpha,
                      int destWeightB, const int add[4]) {
  const int64_t w = s.width, e0 = s.before, e1 = s.after;
  const int64_t dx = int64_t{s.x1} - s.x0, dy = int64_t{s.y1} - s.y0;
  // The length is in sixteenths of a pixel, cut to a whole number: 80 for a line of 3 by 4 pixels.
  const auto length = static_cast<int64_t>(16.0 * std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  // These lines draw nothing, and returning here also keeps the divisions by length and by vmax -
  // vmin away from zero.
  if (w < 1 || length < 1 || length + e0 + e1 < 1) return;
  // (sx, sy) is the unit vector across the line in 16.16; 1048576 is 16 * 65536, and the 16
  // cancels the one in length. For dx = 3 and dy = 4 it is (52428, -39321). The direction along
  // the line is then (-sy, sx), which the corners below use.
  const int64_t sx = dy * 1048576 / length, sy = -dx * 1048576 / length;
  const int64_t vmin = -1 - (8 * w) / 16, vmax = ((w + 2) * 16 - 8 * w) / 16 - 1;
  const int64_t umin = -e0 - 1, umax = ((e1 + 2) * 16 + length) / 16 - 1;
  const int64_t acrossSpan = (w + 2) * 16, alongSpan = (e0 + e1 + 2) * 16 + length;
  struct Vertex {
    int64_t x, y, a, t;
  };
  std::vector<Vertex> quad;
  for (int64_t u : {umin, umax})
    for (int64_t v : {vmin, vmax})
      quad.push_back({s.x0 + ModelRound(sx * v - sy * u), s.y0 + ModelRound(sy * v + sx * u),
                      v == vmax ? acrossSpan : 0, u == umax ? alongSpan : 0});
  // quad[0] (umin, vmin), [1] (umin, vmax), [2] (umax, vmin), [3] (umax, vmax).
  int top = 0;
  // Of two equally high corners the left one wins, so a flat top row runs to the right from t0 and
  // the right side alone needs a special start.
  for (int i = 1; i < 4; ++i)
    if (quad[i].y < quad[top].y || (quad[i].y == quad[top].y && quad[i].x < quad[top].x)) top = i;
  const Vertex& t0 = quad[top];
  // Bit 1 of a corner's index is its end along u and bit 0 its side along v. Taking 3 - top flips
  // both bits and gives the opposite corner.
  const Vertex& bottom = quad[3 - top];
  const Vertex* left = &quad[top ^ 2];   // the neighbour along u
  const Vertex* right = &quad[top ^ 1];  // the neighbour along v
  // y grows downwards, so a positive cross product means the two are the wrong way round. With
  // offsets (1, 1) for left and (-1, 1) for right it is 1 * 1 - 1 * -1 = 2, and they are swapped.
  if ((left->x - t0.x) * (right->y - t0.y) - (left->y - t0.y) * (right->x - t0.x) > 0) std::swap(left, right);

  // One side of the figure, walked from the top corner to the bottom one through mid, with x, a
  // and t moving together. The scan takes a and t from the left side; from the right side it needs
  // x, the last pixel of the row.
  struct Side {
    const Vertex* from;
    const Vertex* mid;
    const Vertex* to;
    int64_t x, a, t;
    ModelStep sx{0, 0}, sa{0, 0}, st{0, 0};
    void Follow(const Vertex& a0, const Vertex& b, int64_t rows) {
      sx = ModelStep(b.x - a0.x, rows);
      sa = ModelStep(b.a - a0.a, rows);
      st = ModelStep(b.t - a0.t, rows);
    }
    void Walk(int64_t y) {
      // Row mid->y has been drawn by now, so the lower edge takes over for the step to the next
      // row. Its steppers start with empty accumulators but go on from the position reached, which
      // is not set back to mid.
      if (y == mid->y) Follow(*mid, *to, to->y - mid->y + 1);
      sx.Walk(x);
      sa.Walk(a);
      st.Walk(t);
    }
  };
  Side l{&t0, left, &bottom, t0.x, t0.a, t0.t};
  l.Follow(t0, *left, left->y - t0.y);
  // A flat top: the right chain starts at the far end of the top row.
  Side r{&t0, right, &bottom, right->y == t0.y ? right->x : t0.x, 0, 0};
  r.Follow(t0, *right, right->y - t0.y);

  // One pixel to the right changes v by sx and u by -sy, so scaling by the spans gives the change
  // of a and t per pixel in 16.16. Over 65536 steps ModelStep splits that into whole part and
  // fraction without loss.
  const ModelStep across(sx * acrossSpan / (vmax - vmin), 65536);
  const ModelStep along(umax == umin ? 0 : -sy * alongSpan / (umax - umin), 65536);
  const int64_t farLimit = (length + e0 + e1 + 1) * 16;
  for (int64_t y = t0.y; y < bottom.y && y < clip.bottom; ++y) {
    if (y >= clip.top) {
      int64_t a = l.a, t = l.t;
      // An edge that creeps by less than a pixel a row starts the across
      // coordinate where the edge's fraction puts it.
      if (l.sa.sign == 0 && l.sx.whole == 0) {
        // The accumulator says how far, in parts of a pixel, the edge is ahead of l.x; in
        // sixteenths, 32768 gives 8. If the edge moves the way a grows, the pixel lies short of it
        // and a is lowered, otherwise a is raised.
        const int64_t q = (l.sx.accumulator * 16) >> 16;
        a += l.sx.sign != 0 && l.sx.sign == -across.sign ? q : -q;
      }
      // Fresh copies start each row with an empty accumulator, so no fraction leaks from one row
      // into the next.
      ModelStep stepA = across, stepT = along;
      for (int64_t x = l.x; x <= r.x && x < clip.right; ++x) {
        if (x >= clip.left) {
          uint32_t& d = expected[y * destWidth + x];
          d = ModelLinePixel(s.colour, d, ModelCoverage(a, t, w, farLimit), alpha, destWeightB, add);
        }
        // Pixels left of the clip are walked too, since skipping them would lose their share of
        // the fractions and shift the coverage inside. The sides below advance on rows above the
        // clip for the same reason.
        stepA.Walk(a);
        stepT.Walk(t);
      }
    }
    l.Walk(y);
    r.Walk(y);
  }
}

class FxLineTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ResetEffectSlots();
    MakeSurface(kDestSlot, 40, 32, 0xFF102030);
  }
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  // Packs the segment as colour, both end points, width, before and after; the other ten
  // parameters stay 0. The args hold pointers to params, rect_ and clip_, so these must live until
  // FxLine returns. The draw object must be set before the call.
  int Draw(const LineSegment& s, const Rect& clip = {0, 0, 40, 32}, const int32_t* destWeights = nullptr,
           const int32_t* sourceWeights = nullptr, const int32_t* add = kNoAdd) {
    int32_t params[18] = {static_cast<int32_t>(s.colour), s.x0, s.y0, s.x1, s.y1, s.width, s.before, s.after};
    clip_ = clip;
    const BlitArgs args{kDestSlot, &rect_, &clip_, destWeights, 99,  &rect_, nullptr,     sourceWeights,
                        0,         0,      0,      params,      add, 0,      kNoColourKey};
    return FxLine(args);
  }

 private:
  Rect rect_{};
  Rect clip_{};
};

// The rectangle is worked out by hand and so checks the renderer without the model. Rows 9 and 12
// have a = 64 and 16, both still full coverage, while row 8 has a = 80 and row 13 has a = 0. Along
// the line, t reaches 16 at x 10 and the figure ends at u = 11, which is x 21.
TEST_F(FxLineTest, AHorizontalLineOfWidthFour) {
  const DrawObject object = Object(0, 255);
  CurrentDrawObject() = &object;
  ASSERT_EQ(Draw({0xFFFFFFFF, 10, 10, 20, 10, 4, 0, 0}), 1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Rows 9 to 12 from x 10; the far end keeps its one-pixel margin.
      const bool lit = y >= 9 && y <= 12 && x >= 10 && x <= 21;
      EXPECT_EQ(PixelOf(kDestSlot, x, y), lit ? 0xFFFFFFFFu : 0xFF102030u) << x << ", " << y;
    }
  }
}

TEST_F(FxLineTest, AxisAlignedLinesAgainstTheModel) {
  struct Case {
    const char* why;
    LineSegment s;
    int mode, alpha, tone;
  } const cases[] = {
      {"right, width 4", {0xFFFF8040, 10, 10, 20, 10, 4, 0, 0}, 0, 255, 255},
      {"left, width 3, extended", {0x80FF8040, 30, 12, 14, 12, 3, 2, 5}, 0, 255, 255},
      {"down, width 1", {0xFF20C0FF, 8, 3, 8, 25, 1, 0, 0}, 1, 128, 255},
      {"up, width 6 and negative extensions", {0xFF20C0FF, 20, 28, 20, 4, 6, -3, -2}, 0, 255, 120},
      {"additive", {0xFF405060, 3, 20, 36, 20, 2, 1, 1}, 2, 255, 255},
      {"subtractive", {0xFF405060, 3, 20, 36, 20, 6, 0, 0}, 3, 200, 255},
      {"half alpha", {0xFFFFFFFF, 5, 5, 35, 5, 3, 0, 0}, 1, 100, 200},
  };
  for (const Case& c : cases) {
    // Each case needs the same background, because a draw blends over what the last one left.
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF102030);
    const DrawObject object = Object(c.mode, c.alpha, c.tone);
    CurrentDrawObject() = &object;
    // The weights DrawLayer passes for the mode.
    int32_t destWeights[4] = {0, 0, 0, 0};
    if (c.mode == 1 && c.alpha < 255) std::fill(destWeights, destWeights + 4, 255 - c.alpha);
    if (c.mode >= 2) std::fill(destWeights, destWeights + 4, 255);
    // k is the alpha before the tone is applied. Modes 0 and 3 ignore the object's alpha, so the
    // subtractive case with alpha 200 still uses -255; the half alpha case gives 200 * 100 / 255 =
    // 78.
    const int k = c.mode == 0 ? 255 : (c.mode == 3 ? -255 : c.alpha);
    auto expected = Snapshot(kDestSlot);
    ModelAxisLine(expected, 40, {0, 0, 40, 32}, c.s, c.tone * k / 255, destWeights[0], kNoAdd);
    ASSERT_EQ(Draw(c.s, {0, 0, 40, 32}, destWeights), 1) << c.why;
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 40)) << c.why;
  }
}

TEST_F(FxLineTest, ModesTwoAndThreeAddAndSubtract) {
  for (int mode : {2, 3}) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF808080);
    const DrawObject object = Object(mode, 255);
    CurrentDrawObject() = &object;
    const int32_t destWeights[4] = {255, 255, 255, 255};
    ASSERT_EQ(Draw({0x00102030, 5, 10, 30, 10, 4, 0, 0}, {0, 0, 40, 32}, destWeights), 1);
    // Adding gives 0x80 + 0x10 = 0x90 in the red lane. Subtracting halves -255 to -127, and 16 *
    // -127 >> 7 rounds down from -15.875 to -16, so the lane is exactly 0x70. The colour's alpha
    // byte is 0, which leaves alpha at 0xFF.
    EXPECT_EQ(PixelOf(kDestSlot, 15, 10), mode == 2 ? 0xFF90A0B0u : 0xFF706050u) << mode;
    // Row 14 is the first row below the figure, which spans rows 7 to 13.
    EXPECT_EQ(PixelOf(kDestSlot, 15, 14), 0xFF808080u) << mode;
  }
}

TEST_F(FxLineTest, ClippingAndTheColourAdd) {
  const DrawObject object = Object(0, 255, 150);
  CurrentDrawObject() = &object;
  const int add[4] = {10, -5, 20, 0};
  const int32_t add32[4] = {10, -5, 20, 0};
  const LineSegment s{0xFF804020, 2, 16, 38, 16, 7, 1, 0};
  // Width 7 spans rows 12 to 20, and row 12 has a = 144, past the end of the ramp, so its coverage
  // is 0. That row lies inside the clip and must still receive the add, which tells an uncovered
  // pixel from an untouched one.
  const Rect clip{6, 12, 30, 18};
  auto expected = Snapshot(kDestSlot);
  ModelAxisLine(expected, 40, clip, s, 150, 0, add);
  ASSERT_EQ(Draw(s, clip, nullptr, nullptr, add32), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 40));
}

// A line that cannot be drawn still returns 1. The list holds width 0, no length, a negative
// width, extensions that leave 16 - 20 = -4 units, an oversized width and an x span that does not
// fit in 32 bits.
TEST_F(FxLineTest, DegenerateLinesDrawNothing) {
  const DrawObject object = Object(0, 255);
  CurrentDrawObject() = &object;
  const auto before = Snapshot(kDestSlot);
  for (const LineSegment& s :
       {LineSegment{0xFFFFFFFF, 5, 5, 20, 5, 0, 0, 0}, LineSegment{0xFFFFFFFF, 5, 5, 5, 5, 4, 0, 0},
        LineSegment{0xFFFFFFFF, 5, 5, 20, 5, -3, 0, 0}, LineSegment{0xFFFFFFFF, 5, 5, 6, 5, 4, -10, -10},
        LineSegment{0xFFFFFFFF, 5, 5, 20, 5, 1 << 25, 0, 0},
        LineSegment{0xFFFFFFFF, INT32_MIN, 5, INT32_MAX, 5, 2, 0, 0}}) {
    EXPECT_EQ(Draw(s), 1);
    EXPECT_EQ(Snapshot(kDestSlot), before) << s.x0 << " " << s.x1 << " width " << s.width;
  }
  // No destination surface: 0.
  int32_t params[18] = {-1, 1, 1, 9, 9, 2, 0, 0};
  const Rect r{};
  EXPECT_EQ(FxLine({77, &r, &r, nullptr, 0, &r, nullptr, nullptr, 0, 0, 0, params, nullptr, 0, kNoColourKey}), 0);
}

constexpr int kNoAddInts[4] = {0, 0, 0, 0};

// With no draw object the alpha comes from the weights: the first source weight if there are any,
// otherwise 255 less the destination weight, here 255 - 100 = 155.
TEST_F(FxLineTest, WithoutADrawObjectTheWeightsGiveTheAlpha) {
  CurrentDrawObject() = nullptr;
  const int32_t destWeights[4] = {255, 255, 255, 255};
  const int32_t sourceWeights[4] = {64, 0, 0, 0};
  ASSERT_EQ(Draw({0xFFFFFFFF, 4, 8, 30, 8, 2, 0, 0}, {0, 0, 40, 32}, destWeights, sourceWeights), 1);
  // Additive at 64: 0x10 + W(255, 64) per lane.
  EXPECT_EQ(PixelOf(kDestSlot, 10, 8), ModelLinePixel(0xFFFFFFFF, 0xFF102030, 255, 64, 255, kNoAddInts));
  const int32_t halfWeights[4] = {100, 100, 100, 100};
  ASSERT_EQ(Draw({0xFF000000, 4, 20, 30, 20, 2, 0, 0}, {0, 0, 40, 32}, halfWeights, nullptr), 1);
  // Black leaves the colour lanes to the destination weight alone, so the derived 155 shows in the
  // alpha lane: 255 * 78 >> 7 = 155, plus 99 from the destination, makes 254.
  EXPECT_EQ(PixelOf(kDestSlot, 10, 20), ModelLinePixel(0xFF000000, 0xFF102030, 255, 155, 100, kNoAddInts));
}

// Slanted edges are stepped from rounded corners, the lower ones over one
// row more, so a slanted line lies within about a pixel and a half of its
// exact figure: its core is full, nothing lies far outside, and its
// coverage adds up to its area.
TEST_F(FxLineTest, DiagonalLinesCoverTheirCoreAndStayNearTheirFigure) {
  const DrawObject object = Object(0, 255);
  CurrentDrawObject() = &object;
  struct Case {
    int x0, y0, x1, y1, width;
  } const cases[] = {{5, 5, 30, 25, 6}, {33, 4, 6, 27, 5}, {8, 28, 31, 9, 7}, {20, 2, 22, 30, 4}, {2, 14, 37, 17, 4}};
  for (const Case& c : cases) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF000000);
    ASSERT_EQ(Draw({0xFFFFFFFF, c.x0, c.y0, c.x1, c.y1, c.width, 0, 0}), 1);
    const double len = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
    const double ux = (c.x1 - c.x0) / len, uy = (c.y1 - c.y0) / len;
    double covered = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 40; ++x) {
        // The pixel is projected on the line's direction and on its normal in floating point,
        // independent of the fixed-point steps used for drawing.
        const double along = (x - c.x0) * ux + (y - c.y0) * uy;
        const double across = (x - c.x0) * uy - (y - c.y0) * ux;
        const uint32_t p = PixelOf(kDestSlot, x, y);
        // White on black makes the low byte a direct measure of coverage, with 255 counting as one
        // full pixel.
        covered += (p & 0xFF) / 255.0;
        // For width 4 the limit across is 0 and the core is empty, so those two cases rest on the
        // outside check and on the area.
        if (along > 2 && along < len - 3 && std::abs(across) < c.width / 2.0 - 2) {
          EXPECT_EQ(p, 0xFFFFFFFFu) << x << ", " << y << " case " << c.x0;
        }
        if (along < -2 || along > len + 3 || std::abs(across) > c.width / 2.0 + 2.5) {
          EXPECT_EQ(p, 0xFF000000u) << x << ", " << y << " case " << c.x0;
        }
      }
    }
    // The body and the far margin of one pixel; across, the coverage runs
    // over 16 W of the (W + 2) x 16 units spread on vmax - vmin pixels.
    const int vmin = -1 - (8 * c.width) / 16, vmax = ((c.width + 2) * 16 - 8 * c.width) / 16 - 1;
    const double area = (len + 1) * c.width * (vmax - vmin) / (c.width + 2);
    // For width 5, vmax - vmin is 6, so a cross-section carries 5 * 6 / 7, about 4.3 pixels. A
    // tenth either way allows for the stepped edges.
    EXPECT_NEAR(covered, area, 0.1 * area) << "case " << c.x0;
  }
}

// Every pixel of slanted lines, clipped or not, on both paths, against the
// plain scan conversion above.
TEST_F(FxLineTest, SlantedLinesMatchTheScanConversionExactly) {
  struct Case {
    LineSegment s;
    Rect clip;
    int mode, alpha;
  } const cases[] = {
      {{0xFFFFFFFF, 5, 5, 30, 25, 6, 0, 0}, {0, 0, 40, 32}, 0, 255},
      {{0xFFFFFFFF, 33, 4, 6, 27, 5, 0, 0}, {0, 0, 40, 32}, 0, 255},
      {{0xFFC08040, 8, 28, 31, 9, 7, 2, 1}, {0, 0, 40, 32}, 1, 150},
      {{0xFFC08040, 20, 2, 22, 30, 4, 0, 3}, {0, 0, 40, 32}, 2, 200},  // steep: edges creep under a pixel a row
      {{0xFFC08040, 2, 14, 37, 17, 4, 1, 0}, {0, 0, 40, 32}, 0, 255},  // flat
      {{0xFF3366CC, 37, 3, 35, 29, 3, 0, 0}, {0, 0, 40, 32}, 0, 255},
      {{0xFF3366CC, -30, -40, 60, 50, 6, 2, 3}, {7, 9, 31, 22}, 1, 180},
      {{0xFF3366CC, 50, -10, -5, 45, 9, 0, 4}, {3, 2, 38, 30}, 0, 255},
      {{0xFF3366CC, 12, -300, 25, 400, 3, 1, 1}, {0, 0, 40, 32}, 3, 90},
      {{0xFF3366CC, 4, 30, 36, 1, 1, 0, 0}, {0, 0, 40, 32}, 0, 255},
  };
  // Each path is held against the model by itself; comparing the two paths with each other would
  // miss a mistake they share.
  for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
    ActiveRenderPath() = path;
    int n = 0;
    for (const Case& c : cases) {
      std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF102030);
      const DrawObject object = Object(c.mode, c.alpha);
      CurrentDrawObject() = &object;
      int32_t destWeights[4] = {0, 0, 0, 0};
      if (c.mode == 1 && c.alpha < 255) std::fill(destWeights, destWeights + 4, 255 - c.alpha);
      if (c.mode >= 2) std::fill(destWeights, destWeights + 4, 255);
      const int k = c.mode == 0 ? 255 : (c.mode == 3 ? -255 : c.alpha);
      auto expected = Snapshot(kDestSlot);
      ModelSlantedLine(expected, 40, c.clip, c.s, k, destWeights[0], kNoAdd);
      ASSERT_EQ(Draw(c.s, c.clip, destWeights), 1);
      EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 40))
          << "case " << n << " path " << (path == RenderPath::kFast);
      ++n;
    }
  }
  // The path outlives the loop as global state, so it is put back to kFast.
  ActiveRenderPath() = RenderPath::kFast;
}

TEST_F(FxLineTest, ClippedAndUnclippedAgreeInsideTheClip) {
  // The rows and pixels outside the clip are stepped, not drawn: the part
  // inside is the same.
  const DrawObject object = Object(1, 180);
  CurrentDrawObject() = &object;
  const int32_t destWeights[4] = {75, 75, 75, 75};
  // Each segment starts and ends outside the surface, the third 300 rows above it, so an error
  // built up over skipped rows or pixels would show inside the clip.
  for (const LineSegment& s :
       {LineSegment{0xFF3366CC, -30, -40, 60, 50, 6, 2, 3}, LineSegment{0xFF3366CC, 50, -10, -5, 45, 9, 0, 4},
        LineSegment{0xFF3366CC, 12, -300, 25, 400, 3, 1, 1}}) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF000000);
    ASSERT_EQ(Draw(s, {0, 0, 40, 32}, destWeights), 1);
    const auto whole = Snapshot(kDestSlot);
    const Rect clip{7, 9, 31, 22};
    // Both draws must blend over the same black, and black is also what has to remain outside the
    // clip.
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF000000);
    ASSERT_EQ(Draw(s, clip, destWeights), 1);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        EXPECT_EQ(PixelOf(kDestSlot, x, y), inside ? whole[y * 40 + x] : 0xFF000000u) << x << ", " << y;
      }
    }
  }
}

// Polylines draw the segments a caller would draw through entry 38.
class FxPolylineTest : public FxLineTest {
 protected:
  static constexpr int kPoints = 7;
  // Colour, width 3, before 1 and after 0 are fixed here and repeated in Segments; a change to one
  // must be made in the other, or the pictures no longer compare.
  int DrawPolyline(int first, int count, int angle, const DrawObject& object) {
    int32_t params[18] = {kPoints, first, count, angle, static_cast<int32_t>(0xFFC08040), 3, 1, 0};
    const Rect r{}, clip{0, 0, 40, 32};
    CurrentDrawObject() = &object;
    return FxPolyline(
        {kDestSlot, &r, &clip, nullptr, 0, &r, nullptr, nullptr, 0, 0, 0, params, kNoAdd, 0, kNoColourKey});
  }
  // Builds the expected picture with FxLine, copies it and leaves the surface black, so it must
  // run before DrawPolyline, which then draws over the same background. The order of the segments
  // matters where they overlap at a joint, as a later one blends over an earlier one.
  std::vector<uint32_t> Segments(const std::vector<std::array<int, 4>>& segments, const DrawObject& object) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF000000);
    CurrentDrawObject() = &object;
    for (const auto& s : segments) {
      int32_t params[18] = {static_cast<int32_t>(0xFFC08040), s[0], s[1], s[2], s[3], 3, 1, 0};
      const Rect r{}, clip{0, 0, 40, 32};
      FxLine({kDestSlot, &r, &clip, nullptr, 0, &r, nullptr, nullptr, 0, 0, 0, params, kNoAdd, 0, kNoColourKey});
    }
    auto out = Snapshot(kDestSlot);
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 40 * 32, 0xFF000000);
    return out;
  }
};

TEST_F(FxPolylineTest, PointsAreScaledTurnedAndPlaced) {
  DrawObject object = Object(0, 255);
  object.posX = 20;
  object.posY = 10;
  object.scaleX = 2.0f;
  object.scaleY = 0.5f;
  MakePoints(kPoints, {{0, -5.0f, 0.0f}, {0, 5.5f, 20.0f}, {0, 0.0f, 40.0f}});
  // (-5, 0) -> (-10, 0); (5.5, 20) -> (11, 10); (0, 40) -> (0, 20).
  const auto expected = Segments({{10, 10, 31, 20}, {31, 20, 20, 30}}, object);
  ASSERT_EQ(DrawPolyline(0, 3, 0, object), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 40));
  // A quarter turn: (10, 0) lands at (PosX, PosY + 10).
  object.scaleX = object.scaleY = 1.0f;
  MakePoints(kPoints, {{0, 0.0f, 0.0f}, {0, 10.0f, 0.0f}});
  const auto turned = Segments({{20, 10, 20, 20}}, object);
  ASSERT_EQ(DrawPolyline(0, 2, 16384, object), 1);
  EXPECT_TRUE(SamePixels(turned, Snapshot(kDestSlot), 40));
  // Any other angle: 32-bit products, arithmetic shifts.
  const int32_t c = CosFixed(5000), s = SinFixed(5000);
  // The shift drops the fraction instead of rounding it, so the expected end point has to be built
  // the same way to land on the same pixel.
  const auto angled = Segments({{20, 10, 20 + ((10 * c) >> 16), 10 + ((10 * s) >> 16)}}, object);
  ASSERT_EQ(DrawPolyline(0, 2, 5000, object), 1);
  EXPECT_TRUE(SamePixels(angled, Snapshot(kDestSlot), 40));
}

TEST_F(FxPolylineTest, IgnoredAndEndingPoints) {
  const DrawObject object = Object(0, 255);
  // The pen stays at the last point that was not ignored, and a point that ends the chain is still
  // drawn to. A first point of -1 with count 3 covers indices -1, 0 and 1, so the third point
  // stays out: the window is cut at the block, not moved into it.
  struct Case {
    const char* why;
    std::vector<Point> points;
    int first, count;
    std::vector<std::array<int, 4>> segments;
  } const cases[] = {
      {"bit 31 skips a point; the chain joins the next",
       {{0, 2, 2}, {kPointIgnored, 30, 2}, {0, 30, 25}},
       0,
       3,
       {{2, 2, 30, 25}}},
      {"bit 0 on the second point ends after one segment",
       {{0, 2, 2}, {kPointEnds, 30, 2}, {0, 30, 25}},
       0,
       3,
       {{2, 2, 30, 2}}},
      {"bit 0 on the first point has no effect",
       {{kPointEnds, 2, 2}, {0, 30, 2}, {0, 30, 25}},
       0,
       3,
       {{2, 2, 30, 2}, {30, 2, 30, 25}}},
      {"an ignored first point leaves the pen to the next",
       {{kPointIgnored | kPointEnds, 9, 9}, {0, 2, 20}, {0, 35, 20}},
       0,
       3,
       {{2, 20, 35, 20}}},
      {"a window of the list", {{0, 1, 1}, {0, 2, 20}, {0, 35, 20}, {0, 35, 5}}, 1, 2, {{2, 20, 35, 20}}},
      {"a count past the block reads only its points", {{0, 2, 20}, {0, 35, 20}}, 0, 1000, {{2, 20, 35, 20}}},
      {"a first point before the block", {{0, 2, 20}, {0, 35, 20}, {0, 35, 2}}, -1, 3, {{2, 20, 35, 20}}},
      {"no points", {{0, 2, 20}}, 3, 5, {}},
  };
  for (const Case& c : cases) {
    MakePoints(kPoints, c.points);
    const auto expected = Segments(c.segments, object);
    ASSERT_EQ(DrawPolyline(c.first, c.count, 0, object), 1) << c.why;
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 40)) << c.why;
  }
  // An empty slot draws nothing.
  SlotRelease(kPoints);
  EXPECT_EQ(DrawPolyline(0, 3, 0, object), 1);
  EXPECT_EQ(Snapshot(kDestSlot), std::vector<uint32_t>(40 * 32, 0xFF000000));
}

// NaN, the infinities and 1e30 have no int value, and a plain cast of them is undefined in C++.
// The test asks for a return of 1 and compares no pixels.
TEST_F(FxPolylineTest, NonFinitePointsSaturate) {
  const DrawObject object = Object(0, 255);
  MakePoints(kPoints, {{0, NAN, 3}, {0, INFINITY, -INFINITY}, {0, 1e30f, 5}});
  EXPECT_EQ(DrawPolyline(0, 3, 0, object), 1);
}

}  // namespace
}  // namespace emaki::test
