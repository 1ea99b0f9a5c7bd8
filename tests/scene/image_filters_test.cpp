// The image filters: tone curves with their strength and modes, the history
// record of a filter in place and its replay, the integral image, the box and
// depth blurs, and the two commands.
#include "scene/image_filters.h"

#include <vector>

#include "display/surface/surface_history.h"
#include "scene_script_fixture.h"
#include "script/interpreter.h"

namespace emaki::test {
namespace {

using ImageFilters = SceneScriptTest;

// --- independent reference computations, from the description ---

int RefCurve(int p, int o0, int op, int o255, int x) {
  // The first segment takes x == p, and the p > 0 test keeps a pivot of 0 from dividing by zero.
  // With pivot 200 and outputs 30, 100 and 240, x = 100 gives 30 + 70 * 100 / 200 = 65.
  if (p > 0 && x <= p) return o0 + (op - o0) * x / p;
  // A pivot of 255 never gets here with a byte input, so 255 - p is not zero. For the same curve x
  // = 220 gives 100 + 140 * 20 / 55 = 150, the division truncating.
  return op + (o255 - op) * (x - p) / (255 - p);
}

// Strength s weighs the curve result y against the input x: s = 0 returns x and s = 255 returns y.
// Curve outputs may lie outside 0..255, and the cast keeps their low byte, so 300 at full strength
// becomes 44 and -20 becomes 236.
uint8_t RefBlend(int s, int y, int x) { return static_cast<uint8_t>((s * y + (255 - s) * x) / 255); }

uint8_t Byte(uint32_t pixel, int n) { return static_cast<uint8_t>(pixel >> (8 * n)); }
uint32_t Bgra(int b, int g, int r, int a) {
  // The masks let callers pass sums that overflow a byte or go negative, as Pattern does: -28 is
  // stored as 228. The casts come before the shifts so that alpha is not shifted into a sign bit.
  return static_cast<uint32_t>(b & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
         static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(a & 0xFF) << 24;
}

uint32_t RefTone(uint32_t in, int s, int mode, const ToneCurves& c) {
  const int b = Byte(in, 0), g = Byte(in, 1), r = Byte(in, 2), a = Byte(in, 3);
  // Each curve takes four values in a row: pivot, output at 0, output at the pivot and output at
  // 255. Curve k therefore starts at c[k * 4].
  auto curve = [&](int k, int x) {
    return RefBlend(s, RefCurve(c[k * 4], c[k * 4 + 1], c[k * 4 + 2], c[k * 4 + 3], x), x);
  };
  // Mode 0 sends each channel through its own curve, curve 0 for blue, and leaves alpha alone.
  if (mode == 0) return Bgra(curve(0, b), curve(1, g), curve(2, r), a);
  if (mode == 1) {
    // Mode 1 uses the curves in reverse order, curve 2 for blue and curve 0 for red. The strength
    // blends against the grey and not against the input colour, so a low strength still gives a
    // grey picture.
    const int grey = (b + g + r) / 3;
    return Bgra(curve(2, grey), curve(1, grey), curve(0, grey), a);
  }
  return in;
}

// A pattern with every channel different across the surface.
uint32_t Pattern(int x, int y) { return Bgra(x * 37 + y * 11, x * 5 + y * 71 + 3, 250 - x * 13 - y * 29, 17 * x + y); }

void MakePattern(int slot, int width, int height) {
  MakeSurface(slot, width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) PixelOf(slot, x, y) = Pattern(x, y);
}

// The snapshot is by value, so it can be compared after the slot is written again. It takes the
// pixels as one run of width * height words with no gap between rows.
std::vector<uint32_t> Copy(int slot) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  return {Pixels(slot), Pixels(slot) + s->width * s->height};
}

// The box average of the description, summed pixel by pixel.
uint32_t RefBox(int slot, int x, int y, int rx, int ry) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  // The box is cut at the surface edges and its upper bounds are exclusive, so the divisor below
  // counts just the pixels inside. The caller must keep rx small enough that x + rx + 1 does not
  // overflow.
  const int x0 = std::max(x - rx, 0), x1 = std::min(x + rx + 1, s->width);
  const int y0 = std::max(y - ry, 0), y1 = std::min(y + ry + 1, s->height);
  // The average is a multiplication by a truncated reciprocal, and the tests depend on that
  // rounding. The product fits 32 bits, since a sum is at most 255 * count and the factor at most
  // 2^24 / count.
  const uint32_t factor = (1u << 24) / static_cast<uint32_t>((x1 - x0) * (y1 - y0));
  uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    uint32_t sum = 0;
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) sum += Byte(PixelOf(slot, xx, yy), lane);
    out |= ((sum * factor) >> 24) << (8 * lane);
  }
  return out;
}

void MakeIntegral(int slot, int source) {
  const SurfaceRecord* s = SurfaceSlot(source);
  // Each pixel needs four 32-bit sums, one per channel, and the sums have one extra column and
  // row, so a 6x4 source needs 28x5 words. The nonzero fill exposes any word the filter fails to
  // write.
  MakeSurface(slot, 4 * (s->width + 1), s->height + 1, 0xDEADBEEF);
  ASSERT_EQ(ApplyBlurFilter(kBlurIntegralImage, slot, source), 1);
}

// The pivots are 200, 64 and 0. The second curve falls to 0 at its pivot and then rises to 128.
// The third has pivot 0, so even input 0 takes the upper segment and starts at 20, leaving the 10
// unused.
constexpr ToneCurves kBent{200, 30, 100, 240, 64, 255, 0, 128, 0, 10, 20, 250};

// --- tone filter ---

TEST_F(ImageFilters, ToneFilterMatchesTheCurvesStrengthAndMode) {
  struct Case {
    int strength;
    int mode;
    ToneCurves curves;
  };
  const Case cases[] = {
      {0, 0, kBent},  // strength 0 keeps every pixel
      {0, 1, kBent},
      {255, 0, kIdentityToneCurves},  // identity at full strength too
      {255, 0, kBent},
      {200, 0, kBent},
      {255, 1, kBent},
      {90, 1, kBent},
      {255, 0, {0, 0, 50, 255, 255, 300, 300, 300, 128, 0, -20, 255}},  // pivot 0; results cut to 8 bits
      {255, 2, kBent},                                                  // no pixel changes
      {255, 15, kBent},
  };
  for (const Case& c : cases) {
    // The filter works in place, so the pattern has to be rebuilt for each case.
    MakePattern(3, 7, 5);
    ASSERT_EQ(ApplyToneFilter(3, 3, c.strength, c.mode, c.curves), 1);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        ASSERT_EQ(PixelOf(3, x, y), RefTone(Pattern(x, y), c.strength, c.mode, c.curves))
            << c.strength << " " << c.mode << " at " << x << "," << y;
  }
  MakePattern(3, 7, 5);
  for (const Case& c : cases) {
    // This pass checks the reference itself: a case meant to alter pixels must alter the one at
    // (1, 1), or the comparison above would also accept a filter that does nothing. Cases that
    // keep the picture are left out.
    if (c.strength == 0 || c.mode > 1 || c.curves == kIdentityToneCurves) continue;
    EXPECT_NE(RefTone(Pattern(1, 1), c.strength, c.mode, c.curves), Pattern(1, 1)) << "the case shows a change";
  }
}

TEST_F(ImageFilters, ToneFilterCoversTheCommonAreaAndKeepsTheDestinationAlpha) {
  MakePattern(3, 6, 2);
  // The source is 6x2 and the destination 4x4, so just the upper 4x2 pixels are shared. Rows 2 and
  // 3 must keep their fill, and the alpha 0x7F must survive in the filtered rows too.
  MakeSurface(4, 4, 4, 0x7F000000);
  ASSERT_EQ(ApplyToneFilter(4, 3, 255, 0, kBent), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t want = y < 2 ? (RefTone(Pattern(x, y), 255, 0, kBent) & 0xFFFFFF) | 0x7F000000 : 0x7F000000;
      EXPECT_EQ(PixelOf(4, x, y), want) << x << "," << y;
    }
  for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelOf(3, x, 1), Pattern(x, 1));  // the source stays
  // A slot with no surface, as source or as destination, and slot numbers such as -5 and 5000 make
  // the filter return 0.
  EXPECT_EQ(ApplyToneFilter(4, 9, 255, 0, kBent), 0);
  EXPECT_EQ(ApplyToneFilter(9, 3, 255, 0, kBent), 0);
  EXPECT_EQ(ApplyToneFilter(-5, 5000, 255, 0, kBent), 0);
}

TEST_F(ImageFilters, ColFilterPresetsAndModes) {
  struct Case {
    std::string operands;
    uint32_t in;
    uint32_t want;
  };
  // Mode 1 reverses the curve order, so the third curve here colours blue. Grey 128 sits on the
  // pivot of the last two curves and becomes blue 90, green 105 and red 128.
  const ToneCurves sepia{255, 0, 255, 255, 128, 0, 105, 255, 128, 0, 90, 255};
  const uint32_t in = 0x40102080 | 0x0A000000;
  std::string bent;
  // Each value brings its own leading comma, so the string can be appended straight after the
  // strength and mode operands.
  for (int32_t v : kBent) bent += ", " + std::to_string(v);
  const Case cases[] = {
      {"255, 17", 0xFF808080, Bgra(90, 105, 128, 0xFF)},  // sepia on mid grey
      {"255, 17", in, RefTone(in, 255, 1, sepia)},
      {"120, 1" + bent, in, RefTone(in, 120, 1, kIdentityToneCurves)},  // grey ignores the curves
      {"200, 16" + bent, in, RefTone(in, 200, 0, kBent)},
      {"200, 0" + bent, in, RefTone(in, 200, 0, kBent)},
      {"200, 33" + bent, in, RefTone(in, 200, 1, kBent)},
      {"255, 2" + bent, in, in},
      {"255, 0, 255, 0, 128", in, RefTone(in, 255, 0, {255, 0, 128, 255, 255, 0, 255, 255, 255, 0, 255, 255})},
  };
  // The expected modes equal the low four bits of the second operand: 17 and 33 run as mode 1, 16
  // as mode 0. Curve values left out are the identity's, so the last case bends blue alone, 128
  // becoming 128 * 128 / 255 = 64.
  for (const Case& c : cases) {
    MakeSurface(3, 2, 2, c.in);
    RunScript("ColFilter 3, 3, " + c.operands);
    EXPECT_EQ(PixelOf(3, 1, 1), c.want) << c.operands;
  }
}

// --- history record and replay ---

int32_t CurveWord(uint32_t p, uint32_t o0, uint32_t op, uint32_t o255) {
  // One curve packs into a word with the pivot in the lowest byte, so its values must lie in
  // 0..255. The identity curve 255, 0, 255, 255 becomes 0xFFFF00FF, a negative number as int32_t.
  return static_cast<int32_t>(p | o0 << 8 | op << 16 | o255 << 24);
}

// The entry holds the slot number plus one, so slot 3 is written as 4. The tests list a slot
// before they make its surface.
void ListInHistory(int entry, int slot) { SurfaceHistoryList()[static_cast<size_t>(entry)].surfacePlusOne = slot + 1; }

TEST_F(ImageFilters, FilterInPlaceIsRecordedInTheHistory) {
  // Both slots are listed, so the entry of slot 4 can show that a filter reading from another
  // surface adds no part.
  ListInHistory(5, 3);
  ListInHistory(6, 4);
  RunScript("SMake 3, 4, 4\nSMake 4, 4, 4\nColFilter 3, 3, 200, 16" + [] {
    std::string s;
    for (int32_t v : kBent) s += ", " + std::to_string(v);
    return s;
  }() + "\nColFilter 4, 3, 255, 17\nColFilter 3, 3, 77, 2\nColFilter 3, 3, 255, 17");
  // The reference stays bound to the entry, so the checks after the second script read its new
  // state.
  const SurfaceHistoryEntry& e = SurfaceHistoryList()[5];
  ASSERT_EQ(e.partCount, 4);
  EXPECT_EQ(e.fileIds[0], 0);  // the blank surface
  const int32_t identity = CurveWord(255, 0, 255, 255);
  const int32_t bent[] = {CurveWord(200, 30, 100, 240), CurveWord(64, 255, 0, 128), CurveWord(0, 10, 20, 250)};
  struct Want {
    int32_t mode;
    std::array<int32_t, 3> curves;
  };
  // Word 2 of a part is strength + mode * 256, so the sepia call gives 511, and words 3 to 5 hold
  // one packed curve each. Mode 2 is recorded although it changes no pixel.
  const Want wants[] = {
      {200 + 0 * 256, {bent[0], bent[1], bent[2]}},
      {77 + 2 * 256, {identity, identity, identity}},  // missing curve values are the identity's
      {255 + 1 * 256, {identity, CurveWord(128, 0, 105, 255), CurveWord(128, 0, 90, 255)}},
  };
  for (int k = 0; k < 3; ++k) {
    // Part 0 belongs to the blank surface, so the filters start at part 1, in the order of the
    // calls.
    const SurfaceHistoryPart& part = e.parts[static_cast<size_t>(k + 1)];
    EXPECT_EQ(e.fileIds[static_cast<size_t>(k + 1)], kToneFilterFileId) << k;
    EXPECT_EQ(part.words,
              (std::array<int32_t, 6>{0, 0, wants[k].mode, wants[k].curves[0], wants[k].curves[1], wants[k].curves[2]}))
        << k;
  }
  EXPECT_EQ(SurfaceHistoryList()[6].partCount, 1);  // filtered from another surface
  // A fifth part has no room: it is dropped, the filter still applies.
  RunScript("ColFilter 3, 3, 255, 1");
  EXPECT_EQ(e.partCount, 4);
  EXPECT_EQ(e.parts[3].words[2], 255 + 256);
}

TEST_F(ImageFilters, NothingIsRecordedWhileTheHooksAreOff) {
  ListInHistory(0, 3);
  MakePattern(3, 4, 4);
  SurfaceHistoryOff() = 1;
  // EXPECT and not ASSERT, so that a failure here still reaches the line that puts the flag back.
  EXPECT_EQ(ApplyToneFilter(3, 3, 255, 1, kBent), 1);
  SurfaceHistoryOff() = 0;
  EXPECT_EQ(SurfaceHistoryList()[0].partCount, 1);
  EXPECT_EQ(PixelOf(3, 2, 1), RefTone(Pattern(2, 1), 255, 1, kBent));
}

TEST_F(ImageFilters, ReplayOfARecordedFilterRebuildsTheSurface) {
  // The values all lie in 0..255, because a recorded part keeps one byte for each. A larger value
  // could not come back from the replay unchanged.
  const ToneCurves curves[] = {kBent, kIdentityToneCurves, {128, 0, 105, 255, 0, 0, 50, 255, 100, 40, 80, 200}};
  const int32_t modes[] = {0, 1, 2};
  for (const ToneCurves& c : curves)
    for (int32_t mode : modes) {
      // Each round starts from an empty history. Otherwise the parts of the nine rounds would pile
      // up past the four an entry holds, and the filter would not be at index 1.
      ResetSurfaceHistory();
      ListInHistory(0, 3);
      ListInHistory(1, 4);
      MakePattern(3, 5, 3);
      MakePattern(4, 5, 3);
      ASSERT_EQ(ApplyToneFilter(3, 3, 180, mode, c), 1);
      const SurfaceHistoryEntry& e = SurfaceHistoryList()[0];
      ASSERT_EQ(e.partCount, 2);
      ASSERT_EQ(e.fileIds[1], kToneFilterFileId);
      // Slot 4 holds the same pattern that slot 3 had before its filter, so replaying the part
      // there must give equal pixels.
      EXPECT_EQ(ReplayToneFilterPart(4, e.parts[1]), 1);
      EXPECT_EQ(Copy(4), Copy(3)) << mode;
      EXPECT_EQ(SurfaceHistoryList()[1].partCount, 1);  // the replay records nothing
    }
  EXPECT_EQ(ReplayToneFilterPart(9, ToneFilterPart(255, 0, kBent)), 0);
}

// --- blur ---

TEST_F(ImageFilters, ReciprocalTableHoldsTruncatedQuotients) {
  // This operation uses no surface, which is why slots of -1 are accepted.
  EXPECT_EQ(ApplyBlurFilter(kBlurTableOnly, -1, -1), 1);
  const struct {
    int h, w;
    uint32_t want;
  } cases[] = {{1, 1, 1u << 24}, {1, 3, 5592405}, {3, 1, 5592405}, {7, 9, 266305}, {1023, 1023, 16}, {1023, 1, 16400}};
  // An entry is 2^24 / (h * w) cut to an integer: 7x9 gives 16777216 / 63 = 266305. Sides run from
  // 1 to 1023, and the two reads below, outside that range, give 0.
  for (const auto& c : cases) EXPECT_EQ(BlurReciprocal(c.h, c.w), c.want) << c.h << "x" << c.w;
  EXPECT_EQ(BlurReciprocal(0, 5), 0u);
  EXPECT_EQ(BlurReciprocal(1024, 1), 0u);
}

TEST_F(ImageFilters, IntegralImageHoldsTheSumsAboveAndLeft) {
  MakePattern(3, 6, 4);
  MakeIntegral(4, 3);
  const uint32_t* sums = Pixels(4);
  const int stride = SurfaceSlot(4)->width;
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x <= 6; ++x)
      for (int lane = 0; lane < 4; ++lane) {
        // An entry sums the pixels strictly above and to the left, so row 0 and column 0 are zero.
        // Entry (2, 1) covers pixels (0, 0) and (1, 0), whose red values 250 and 237 give 487,
        // more than a byte holds.
        uint32_t want = 0;
        for (int yy = 0; yy < y; ++yy)
          for (int xx = 0; xx < x; ++xx) want += Byte(Pattern(xx, yy), lane);
        ASSERT_EQ(sums[y * stride + x * 4 + lane], want) << x << "," << y << " lane " << lane;
      }
}

TEST_F(ImageFilters, BlurRefusesSurfacesThatDoNotFit) {
  // Slot 4 has the exact size for the sums of slot 3. Slot 6 has the right size for slot 7, so
  // that pair is refused for the width of 1024 alone.
  MakePattern(3, 6, 4);
  MakeSurface(4, 28, 5, 0);
  MakeSurface(5, 6, 4, 0);
  MakeSurface(6, 4 * 1025, 2, 0);
  MakeSurface(7, 1024, 1, 0);
  struct Case {
    int type, first, second;
    int want;
  };
  const Case cases[] = {
      {kBlurIntegralImage, 4, 3, 1},
      {kBlurIntegralImage, 5, 3, 0},  // wrong size
      {kBlurIntegralImage, 3, 3, 0},
      {kBlurIntegralImage, 4, 9, 0},  // same slot, empty slot
      {kBlurIntegralImage, 6, 7, 0},  // wider than the table
      {kBlurBox, 5, 4, 1},
      {kBlurBox, 4, 4, 0},
      {kBlurBox, 5, 3, 0},
      {kBlurBox, 9, 4, 0},
      {kBlurTableOnly, 9, 9, 1},
      {255, 9, 9, 1},
      {12, 9, 9, 1},
  };
  // The order matters: the first case fills slot 4 with the sums that the accepted box blur reads
  // later.
  for (const Case& c : cases)
    EXPECT_EQ(ApplyBlurFilter(c.type, c.first, c.second), c.want) << c.type << " " << c.first << " " << c.second;
  MakePattern(8, 6, 4);
  EXPECT_EQ(Copy(3), Copy(8));  // the source never changes
}

TEST_F(ImageFilters, BoxBlurAveragesTheCutBox) {
  const struct { int rx, ry; } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 5}, {40, 40}, {0x7FFFFFFF, 2}};
  MakePattern(3, 9, 7);
  // One set of sums serves all the radii, since the blur reads slot 4 and writes slot 5.
  MakeIntegral(4, 3);
  for (const auto& c : cases) {
    MakeSurface(5, 9, 7, 0);
    const int32_t params[] = {c.rx, c.ry};
    ASSERT_EQ(ApplyBlurFilter(kBlurBox, 5, 4, params), 1);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(PixelOf(5, x, y), RefBox(3, x, y, std::min(c.rx, 100), c.ry))
            << c.rx << "," << c.ry << " at " << x << "," << y;
  }
  // Radii 0 copy the source, and negative radii count as 0.
  const int32_t negative[] = {-3, -1};
  ASSERT_EQ(ApplyBlurFilter(kBlurBox, 5, 4, negative), 1);
  EXPECT_EQ(Copy(5), Copy(3));
}

TEST_F(ImageFilters, BoxOfThreeFullPixelsFallsJustShort) {
  // Three times the truncated factor 5592405 is 16777215, one short of 2^24, so the middle pixel
  // loses a step. An average rounded to nearest would give 0xFF and fail here.
  MakeSurface(3, 3, 1, 0xFFFFFFFF);
  MakeIntegral(4, 3);
  MakeSurface(5, 3, 1, 0);
  const int32_t params[] = {1, 0};
  ASSERT_EQ(ApplyBlurFilter(kBlurBox, 5, 4, params), 1);
  EXPECT_EQ(PixelOf(5, 1, 0), 0xFEFEFEFEu);  // 765 * (2^24 / 3) >> 24
  EXPECT_EQ(PixelOf(5, 0, 0), 0xFFFFFFFFu);  // two pixels: exact
}

// The radius of the description for depth d and P3..P9.
int RefRadius(int d, const std::array<int32_t, 10>& p) {
  // p[4] is the radius in focus and p[5] the one far from it. The band runs from p[3] - p[6] up to
  // p[3] + p[8], with ramps p[7] and p[9] wide. A zero ramp makes two neighbouring limits equal,
  // so its division is never reached.
  if (d < p[3] - p[6] - p[7]) return p[5];
  if (d < p[3] - p[6]) return p[4] + (p[5] - p[4]) * (p[3] - p[6] - d) / p[7];
  if (d < p[3] + p[8]) return p[4];
  if (d < p[3] + p[8] + p[9]) return p[4] + (d - p[8] - p[3]) * (p[5] - p[4]) / p[9];
  return p[5];
}

TEST_F(ImageFilters, DepthBlurTakesTheRadiusFromTheDepth) {
  MakePattern(3, 10, 8);
  MakeIntegral(4, 3);
  // Depth rises across the surface and down it.
  MakeSurface(6, 12, 12, 0);
  // The depth is read from the lowest byte; the other three hold constants. It peaks at 11 * 20 +
  // 11 * 3 = 253 and so never wraps, and the 12x12 size leaves room for the offsets 2, 3.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) PixelOf(6, x, y) = Bgra(x * 20 + y * 3, 0x55, 0x66, 0x77);
  const std::array<int32_t, 10> cases[] = {
      {6, 0, 0, 100, 0, 3, 20, 40, 30, 50},  // focus band [80, 130), ramps of 40 and 50
      {6, 2, 3, 100, 1, 4, 10, 0, 10, 0},    // no ramps: steps
      {6, 0, 0, 120, 2, 0, 0, 60, 0, 60},    // sharper away from the band
  };
  for (const auto& p : cases) {
    MakeSurface(5, 10, 8, 0);
    ASSERT_EQ(ApplyBlurFilter(kBlurDepth, 5, 4, p), 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const int d = Byte(PixelOf(6, x + p[1], y + p[2]), 0);
        // In the first case depth 60 lies on the near ramp and gives 3 * (80 - 60) / 40 = 1, depth
        // 100 gives 0, and depth 200 is past the far ramp and gives 3.
        const int c = RefRadius(d, p);
        ASSERT_EQ(PixelOf(5, x, y), RefBox(3, x, y, c, c)) << p[3] << " at " << x << "," << y << " d " << d;
      }
  }
}

TEST_F(ImageFilters, DepthBlurInFocusWithRadiusZeroCopies) {
  MakePattern(3, 10, 8);
  MakeIntegral(4, 3);
  MakeSurface(6, 3, 3, 0xFF000064);  // depth 100; a small surface: its edges repeat
  // The offset -5 reads left of the 3x3 depth surface. Were such reads taken as depth 0, they
  // would fall below 100 - 10 - 5 = 85 and get radius 9 instead of a copy.
  const std::array<int32_t, 10> p{6, -5, 2, 100, 0, 9, 10, 5, 10, 5};
  MakeSurface(5, 10, 8, 0);
  ASSERT_EQ(ApplyBlurFilter(kBlurDepth, 5, 4, p), 1);
  EXPECT_EQ(Copy(5), Copy(3));
  // The depth surface may not be the destination itself, so slot 5 is refused here.
  const std::array<int32_t, 10> same{5, 0, 0, 100};
  EXPECT_EQ(ApplyBlurFilter(kBlurDepth, 5, 4, same), 0);
  const std::array<int32_t, 10> none{-1, 0, 0, 100};
  EXPECT_EQ(ApplyBlurFilter(kBlurDepth, 5, 4, none), 0);
  EXPECT_EQ(ApplyBlurFilter(kBlurDepth, 5, 4), 0);  // the depth surface defaults to -1
}

TEST_F(ImageFilters, BlurFilterCommandRunsTheOperations) {
  MakePattern(3, 9, 7);
  MakeSurface(4, 40, 8, 0);
  MakeSurface(5, 9, 7, 0);
  MakeSurface(6, 9, 7, 0);
  MakeSurface(7, 9, 7, 0xFF000000 | 200);  // depth 200: out of focus
  // Operation 1 has to come first, since 2 and 3 both read the sums it leaves in slot 4, which is
  // 4 * (9 + 1) by 7 + 1. Depth 200 is beyond the band's end at 60, so the third blur uses radius
  // 1.
  RunScript("BlurFilter 1, 4, 3\nBlurFilter 2, 5, 4, 2, 1\nBlurFilter 3, 6, 4, 7, 0, 0, 50, 0, 1, 10, 0, 10, 0");
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      ASSERT_EQ(PixelOf(5, x, y), RefBox(3, x, y, 2, 1)) << x << "," << y;
      ASSERT_EQ(PixelOf(6, x, y), RefBox(3, x, y, 1, 1)) << x << "," << y;
    }
  // The surface is cleared so that the copy checked below can only come from the second script.
  MakeSurface(5, 9, 7, 0);
  RunScript("BlurFilter 2, 5, 4");  // radii default to 0
  EXPECT_EQ(Copy(5), Copy(3));
}

TEST_F(ImageFilters, ReplayGateStopsBothCommands) {
  MakePattern(3, 9, 7);
  // Slot 4 has the right size for the sums, so a blur that ran would replace the fill. The
  // register shows that the script carries on past the two stopped commands.
  MakeSurface(4, 40, 8, 0x12345678);
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  RunScript("ColFilter 3, 3, 255, 17\nBlurFilter 1, 4, 3\n@1 = 1");
  ScriptRun().runModeFlags = 0;
  EXPECT_EQ(Reg(1), 1);
  EXPECT_EQ(PixelOf(3, 4, 4), Pattern(4, 4));
  EXPECT_EQ(PixelOf(4, 0, 0), 0x12345678u);
}

}  // namespace
}  // namespace emaki::test
