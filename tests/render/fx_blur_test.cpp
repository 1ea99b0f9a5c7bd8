/*
 * Checks the blur draw, reached through render table entry 55, against a plain integer model and a
 * few hand-worked rows. The blur is a recursive filter along each row, run left to right, right to
 * left, or both ways and averaged. The model works in the same stages: LaneFilter advances one
 * lane, ModelBlurRow filters a row, ModelBlurPixel composes a pixel, and the fixture's Model
 * applies them to the visible rectangle. Model starts from the current destination, so it has to
 * run before Draw changes it.
 */
#include "render/fx_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

// The filter written out from its description: per lane, in plain integers.
struct LaneFilter {
  // The share of the old value kept at each step, in 2048ths.
  int k;
  // The running value times 2048, so eleven fraction bits survive from step to step.
  int acc;
  // With acc at p * 2048 the two terms add up to p * 2048 again, which is why a row of one colour
  // passes through exactly. The product stays within an int: 2047 * 255 * 2048 is about 1.07
  // thousand million.
  void Step(int p) { acc = ((k * acc) >> 11) + (2048 - k) * p; }
};

// One row of blurred lanes (entry i for destination column i) from `row`
// (the source pixels from the first column read on), `width` columns drawn
// and `span` columns the two-way passes run over.
std::vector<uint32_t> ModelBlurRow(const std::vector<uint32_t>& row, int width, int span, int p2, int p3) {
  // The cap keeps at least 1/2048 for the new pixel. At 2048 the filter would never move, and the
  // logarithm in the lead rule would be 0 in the divisor.
  const int kf = std::min(p2, 2047), kb = std::min(p3, 2047);
  std::vector<uint32_t> out(width);
  for (int lane = 0; lane < 4; ++lane) {
    auto at = [&](int i) { return LaneOf(row[i], lane); };
    std::vector<int> value(width);
    if (p3 <= 0) {
      // Starting from the edge pixel's own value keeps the first column unchanged instead of
      // fading it in from black.
      LaneFilter f{kf, at(0) * 2048};
      for (int i = 0; i < width; ++i) f.Step(at(i)), value[i] = f.acc >> 11;
    } else if (p2 <= 0) {
      LaneFilter b{kb, at(width - 1) * 2048};
      for (int i = width - 1; i >= 0; --i) b.Step(at(i)), value[i] = b.acc >> 11;
    } else {
      auto lead = [&](int k) {
        // The number of steps after which 2/3 of the old value is left. For k = 2000 this is
        // 0.4055 / 0.0237, about 17.1, so 17 columns and a lead of 8.
        const int columns = static_cast<int>(std::log(2.0 / 3.0) / std::log(k / 2048.0));
        // Without the cap, a lead of 415 for k = 2047 would start beyond the end of a short row.
        return std::min(columns / 2, span - 1);
      };
      const int n = lead(kf), m = lead(kb);
      std::vector<int> forward(span), backward(span);
      LaneFilter f{kf, at(0) * 2048};
      // The pass starts n columns in and writes n columns back, which pulls its trail toward the
      // pixel that caused it. With span 70 and n = 8, columns 8 to 69 fill outputs 0 to 61.
      for (int j = n; j < span; ++j) f.Step(at(j)), forward[j - n] = f.acc;
      // The last n outputs have no source column left, so the edge pixel is fed in repeatedly.
      for (int t = 0; t < n; ++t) f.Step(at(span - 1)), forward[span - n + t] = f.acc;
      LaneFilter b{kb, at(span - 1) * 2048};
      // The mirror image: it starts m columns before the right end, and the loop after it repeats
      // column 0 to fill the first m outputs.
      for (int j = span - 1 - m; j >= 0; --j) b.Step(at(j)), backward[j + m] = b.acc;
      for (int t = m - 1; t >= 0; --t) b.Step(at(0)), backward[t] = b.acc;
      // The accumulators are added before rounding; of the twelve bits shifted out, eleven are the
      // fraction and one halves the sum.
      for (int i = 0; i < width; ++i) value[i] = (forward[i] + backward[i]) >> 12;
    }
    for (int i = 0; i < width; ++i) out[i] |= static_cast<uint32_t>(value[i]) << (8 * lane);
  }
  return out;
}

// The composition of a blurred pixel: alpha lane 255 with constant alpha,
// tone, weight (A * (alpha + 1)) >> 8 without the minus one.
uint32_t ModelBlurPixel(uint32_t blurred, uint32_t dest, const PixelModel& m) {
  // Whatever the name suggests, this is a plain copy of m, with its tone and colour add still in
  // it.
  PixelModel untoned = m;
  const uint32_t s = m.constantAlpha ? (blurred | 0xFF000000u) : blurred;
  ModelLanes l = ModelPrepare(s, dest, untoned);
  // An alpha lane of 255 at alpha 255 gives 255 * 256 / 256 = 255, where the unscaled blit's rule
  // gives 254.
  const int e = (l.s[3] * (l.alpha + 1)) / 256;
  return ModelCombine(l, e);
}

class FxBlurTest : public RenderTest {
 protected:
  // Runs the blur with p2 as the left-to-right and p3 as the right-to-left decay. Without a clip
  // argument, the one CallFor supplied stays in force.
  int Draw(const Rect& source, int x, int y, int p2, int p3, const PixelModel& m = {}, const Rect* clip = nullptr) {
    params_[1] = p2;
    params_[2] = p3;
    call_ = CallFor(source, x, y);
    if (clip) call_.destClip = *clip;
    call_.params = params_;
    call_.key = m.key;
    call_.colourAdd = m.add;
    object_ = ObjectFor(m);
    CurrentDrawObject() = &object_;
    return CallRenderEntry(55, call_.Args());
  }
  // The whole expected destination after Draw with these arguments.
  std::vector<uint32_t> Model(const Rect& source, int x, int y, int p2, int p3, const PixelModel& m, const Rect& clip) {
    // Pixels outside the visible rectangle keep these values, so a comparison also catches stray
    // writes.
    std::vector<uint32_t> expected = Snapshot(kDestSlot);
    const int destWidth = SurfaceSlot(kDestSlot)->width;
    const int sourceWidth = SurfaceSlot(kSourceSlot)->width;
    // Only the clip is applied here, not the bounds of the surfaces. Callers must pass a source
    // rectangle within the source and a clip within the destination.
    const int left = std::max(x, clip.left), right = std::min(x + source.right - source.left, clip.right);
    const int top = std::max(y, clip.top), bottom = std::min(y + source.bottom - source.top, clip.bottom);
    if (left >= right || top >= bottom) return expected;
    // Moves the source start by as many columns as the clip cut from the left.
    const int sl = source.left + (left - x), width = right - left, span = clip.right - clip.left;
    // The two-way passes cover the clip's full width only if the drawing begins at its left edge
    // and the source has enough columns. A 60-column draw at -7 under a 70-column clip draws 53
    // columns but filters 70, because 7 + 70 fits in 90. Drawn at column 10, it would filter only
    // what it draws.
    const bool wholeSpan = left == clip.left && sl + span <= sourceWidth;
    for (int dy = top; dy < bottom; ++dy) {
      const int sy = source.top + (dy - y);
      std::vector<uint32_t> row;
      for (int i = sl; i < std::min(sourceWidth, sl + std::max(span, width)); ++i)
        row.push_back(PixelOf(kSourceSlot, i, sy));
      const std::vector<uint32_t> blurred = ModelBlurRow(row, width, wholeSpan ? span : width, p2, p3);
      for (int i = 0; i < width; ++i) {
        uint32_t& d = expected[dy * destWidth + left + i];
        d = ModelBlurPixel(blurred[i], d, m);
      }
    }
    return expected;
  }

  int32_t params_[18] = {};
  Call call_;
  // A member, because CurrentDrawObject() still points at it after Draw returns.
  DrawObject object_{};
};

TEST(BlurLeadTableTest, LeadsFollowTheLogarithmRule) {
  // The lead turns from 0 to 1 between 1672 and 1673, where the unhalved column count passes 2.
  // Decays above 2047 behave like 2047, and negative ones like 0.
  struct Case {
    int32_t decay, lead;
  } const cases[] = {{0, 0},    {1, 0},     {1000, 0},   {1672, 0},   {1673, 1},   {1851, 2},
                     {2000, 8}, {2040, 51}, {2046, 207}, {2047, 415}, {5000, 415}, {-3, 0}};
  for (const Case& c : cases) EXPECT_EQ(BlurLead(c.decay), c.lead) << c.decay;
}

TEST_F(FxBlurTest, BothPassesOffIsAnUnscaledDrawThatIgnoresTheKey) {
  MakeSurface(kSourceSlot, 8, 4, 0xFF102030);
  MakeSurface(kDestSlot, 12, 6, 0xFF000000);
  // This pixel carries the key's colour and must still be copied.
  PixelOf(kSourceSlot, 3, 1) = 0xFF00FF00;
  PixelModel m;
  m.key = 0xFF00FF00;
  for (auto [p2, p3] : {std::pair{0, 0}, {-5, 0}, {0, -1}}) {
    // Refilled for each pair (12 x 6 = 72 pixels), so that one draw cannot pass on the pixels of
    // the one before.
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 72, 0xFF000000);
    ASSERT_EQ(Draw({0, 0, 8, 4}, 2, 1, p2, p3, m), 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(PixelOf(kDestSlot, x + 2, y + 1), PixelOf(kSourceSlot, x, y)) << x << ", " << y;
  }
}

TEST_F(FxBlurTest, OneColourStaysUnchangedInEveryLayout) {
  // The source alpha is 0x80 but the expected pixels have 0xFF, since the default model uses
  // constant alpha.
  MakeSurface(kSourceSlot, 40, 3, 0x80C08040);
  for (auto [p2, p3] : {std::pair{1024, 0}, {0, 2047}, {2000, 1800}, {5000, 5000}}) {
    MakeSurface(kDestSlot, 40, 3, 0);
    ASSERT_EQ(Draw({0, 0, 40, 3}, 0, 0, p2, p3), 1);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(PixelOf(kDestSlot, x, 1), 0xFFC08040u) << p2 << " " << p3 << " at " << x;
  }
}

TEST_F(FxBlurTest, OnePassTrailsHalveEachStep) {
  // One lane (blue) of a row 0, 0, 255, 0, 0; alpha 255 throughout.
  MakeSurface(kSourceSlot, 5, 1, 0xFF000000);
  PixelOf(kSourceSlot, 2, 0) = 0xFF0000FF;
  struct Case {
    int p2, p3;
    // At decay 1024 the bright pixel adds 1024 * 255 = 261120, which shifted down by 11 gives 127.
    // The accumulator then halves to 130560 and 65280, giving 63 and 31.
    int blue[5];
  } const cases[] = {{1024, 0, {0, 0, 127, 63, 31}}, {0, 1024, {31, 63, 127, 0, 0}}};
  for (const Case& c : cases) {
    MakeSurface(kDestSlot, 5, 1, 0);
    ASSERT_EQ(Draw({0, 0, 5, 1}, 0, 0, c.p2, c.p3), 1);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelOf(kDestSlot, x, 0), 0xFF000000u | c.blue[x]) << c.p2 << " at " << x;
  }
}

TEST_F(FxBlurTest, DrawsMatchTheModelInEveryModeAndLayout) {
  std::mt19937 random(7);
  MakeSurface(kSourceSlot, 90, 12, 0);
  FillRandom(kSourceSlot, random);
  struct Case {
    const char* why;
    int p2, p3;
    PixelModel m;
    Rect source;
    int x, y;
    Rect clip;
  } cases[] = {
      {"left to right, per-pixel alpha", 1500, 0, {0, 255, 255, false}, {0, 0, 60, 10}, 0, 0, {0, 0, 70, 12}},
      {"right to left, mode 1", 0, 1900, {1, 100}, {5, 1, 65, 11}, 3, 1, {0, 0, 70, 12}},
      {"both ways over the clip's span", 2040, 1990, {0, 255}, {0, 0, 90, 12}, 0, 0, {0, 0, 70, 12}},
      {"both ways, narrower than the clip", 2047, 1700, {2, 200, 255, false}, {0, 0, 30, 12}, 10, 0, {0, 0, 70, 12}},
      {"both ways, cut by the clip's left", 2046, 2046, {3, 90}, {0, 0, 60, 12}, -7, 2, {0, 0, 70, 12}},
      {"tone and a clip inside", 1800, 1000, {0, 255, 100}, {0, 0, 60, 12}, 4, 0, {10, 2, 50, 9}},
      {"subtractive, per-pixel", 1200, 0, {3, 255, 255, false}, {10, 0, 70, 12}, 0, 0, {0, 0, 70, 12}},
  };
  for (Case& c : cases) {
    c.m.add[0] = 30;
    c.m.add[2] = 12;
    for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
      ActiveRenderPath() = path;
      MakeSurface(kDestSlot, 70, 12, 0);
      // The generator runs on, so each path gets its own destination, and the expected surface has
      // to be worked out inside this loop.
      FillRandom(kDestSlot, random);
      const std::vector<uint32_t> expected = Model(c.source, c.x, c.y, c.p2, c.p3, c.m, c.clip);
      ASSERT_EQ(Draw(c.source, c.x, c.y, c.p2, c.p3, c.m, &c.clip), 1) << c.why;
      EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 70))
          << c.why << (path == RenderPath::kFast ? " (fast)" : "");
    }
  }
}

TEST_F(FxBlurTest, ConstantAlphaIsOpaqueAndPerPixelAlphaBleeds) {
  // A transparent black half beside an opaque white one.
  MakeSurface(kSourceSlot, 8, 1, 0x00000000);
  for (int x = 4; x < 8; ++x) PixelOf(kSourceSlot, x, 0) = 0xFFFFFFFF;
  MakeSurface(kDestSlot, 8, 1, 0);
  ASSERT_EQ(Draw({0, 0, 8, 1}, 0, 0, 1024, 0), 1);
  // The filter blurs the alpha lane too, but constant alpha overrides it, so the transparent half
  // is drawn as opaque black.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelOf(kDestSlot, x, 0) >> 24, 255u) << x;
  MakeSurface(kDestSlot, 8, 1, 0);
  ASSERT_EQ(Draw({0, 0, 8, 1}, 0, 0, 0, 1024, {0, 255, 255, false}), 1);
  // Left of the edge the white trails in, alpha and colour alike: 127, 63,
  // each then weighing itself over the transparent destination.
  EXPECT_EQ(PixelOf(kDestSlot, 3, 0), ModelBlurPixel(0x7F7F7F7F, 0, {0, 255, 255, false}));
  EXPECT_EQ(PixelOf(kDestSlot, 2, 0), ModelBlurPixel(0x3F3F3F3F, 0, {0, 255, 255, false}));
  // Makes sure the comparison above was not merely zero against zero.
  EXPECT_NE(PixelOf(kDestSlot, 2, 0), 0u);
}

TEST_F(FxBlurTest, EmptySlotsGiveZeroAndNothingLeftGivesOne) {
  MakeSurface(kSourceSlot, 8, 4, 0xFF102030);
  // The destination slot has not been filled yet, so this is the empty-slot result, not a clipped
  // one.
  EXPECT_EQ(Draw({0, 0, 8, 4}, 0, 0, 1000, 1000), 0);
  MakeSurface(kDestSlot, 8, 4, 0);
  const Rect away{0, 0, 2, 2};
  // The corner at (5, 5) lies wholly outside the 2 by 2 clip, so both surfaces exist but nothing
  // is left to draw.
  EXPECT_EQ(Draw({0, 0, 8, 4}, 5, 5, 1000, 1000, {}, &away), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0u);
  // A source rectangle reaching past its surface reads only what is there.
  EXPECT_EQ(Draw({-4, -4, 30, 30}, 0, 0, 2047, 2047), 1);
}

}  // namespace
}  // namespace emaki::test
