/*
 * Draws a source rectangle at its own size through a mask that acts as a gate: a pixel whose mask
 * value passes a window test is blended with the object's settings, and the others keep the
 * destination. The mask value decides only whether a pixel is drawn, not how strongly. FxMaskRange
 * prepares the clipped areas and constants, and ChooseLoop picks scalar, general SSE2 or
 * saturating rows. The window exists twice, as plain integers and as 16-bit lane bounds, and the
 * two must accept the same values, because SSE2 rows finish with scalar pixels.
 */
#include "render/fx_mask_range.h"

#include <algorithm>

#include "render/effect_loops.h"
#include "render/masked_area.h"

namespace emaki {
namespace {

// Two tests joined by or. With low 50, high 100 and threshold 200, values 50..99 and 200..255 pass
// while 100..199 do not. If low is not below high, the threshold alone decides.
struct MaskWindow {
  int32_t low;   // inclusive
  int32_t high;  // exclusive
  // Inclusive, with no upper end. Above 255 it lets nothing through by itself; at 0 or below it
  // lets every mask value through.
  int32_t threshold;

  bool Passes(int m) const { return (m >= low && m < high) || m >= threshold; }
};

// Points at locals of FxMaskRange and is filled by position there, so the order of the fields
// matters.
struct MaskRangeCall {
  const MaskedArea* area;
  const MaskWeights* weights;
  const MaskWindow* window;
  const PixelConstants* c;
  const SimdConstants* v;
  const MaskSimd* mask;
  // The window as 16-bit lane bounds: m is 0..255, so each bound is clamped
  // to 0..256 first and the tests become m > low, high > m, m > threshold.
  __m128i low;
  __m128i high;
  __m128i threshold;
};

struct MaskRangeRows {
  template <int kLoop>
  static void Run(const MaskRangeCall& call) {
    using L = EffectLoop<kLoop>;
    const MaskedArea& area = *call.area;
    const int32_t width = area.destRect.right - area.destRect.left;
    const int32_t height = area.destRect.bottom - area.destRect.top;
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* dest = PixelAt(*area.dest, area.destRect.left, area.destRect.top + y);
      const uint32_t* source = PixelAt(*area.source, area.sourceRect.left, area.sourceRect.top + y);
      const uint32_t* mask = PixelAt(*area.mask, area.maskLeft, area.maskTop + y);
      for (int32_t x = 0; x < width; ++x) {
        // A failing pixel is skipped before any blending, so its destination is not written.
        if (!call.window->Passes(MaskValue(mask[x], *call.weights))) continue;
        dest[x] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(source[x], dest[x], *call.c);
      }
    }
  }
};

// Additive or subtractive at constant alpha 255 without tone combine with a
// saturating byte add or subtract, as in the core.
template <int kLoop, bool kSaturate>
struct MaskRangeFastRowsOf {
  // Four pixels are blended whether they pass or not, and the window then selects between the
  // blend and the old destination.
  static void Run(const MaskRangeCall& call) {
    using L = EffectLoop<kLoop>;
    const MaskedArea& area = *call.area;
    // Local copies: the stores could otherwise alias them and force reloads.
    const SimdConstants v = *call.v;
    const MaskSimd w = *call.mask;
    const __m128i low = call.low, high = call.high, threshold = call.threshold;
    const int32_t width = area.destRect.right - area.destRect.left;
    const int32_t height = area.destRect.bottom - area.destRect.top;
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* dest = PixelAt(*area.dest, area.destRect.left, area.destRect.top + y);
      const uint32_t* source = PixelAt(*area.source, area.sourceRect.left, area.sourceRect.top + y);
      const uint32_t* mask = PixelAt(*area.mask, area.maskLeft, area.maskTop + y);
      int32_t x = 0;
      for (; x + 4 <= width; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + x));
        const __m128i m = MaskValues4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x)), w);
        // m sits in both halves of each lane, so the 16-bit tests fill it.
        const __m128i inWindow = _mm_and_si128(_mm_cmpgt_epi16(m, low), _mm_cmpgt_epi16(high, m));
        const __m128i passes = _mm_or_si128(inWindow, _mm_cmpgt_epi16(m, threshold));
        __m128i drawn;
        if constexpr (kSaturate) {
          drawn = SaturatePixels4<L::kKeyed, L::kMode>(s, d, v);
        } else {
          drawn = BlendPixels4<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(s, d, v);
        }
        // Failing pixels are written back with the value just loaded, so they stay as they were.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x),
                         _mm_or_si128(_mm_and_si128(passes, drawn), _mm_andnot_si128(passes, d)));
      }
      for (; x < width; ++x) {
        // Tests the unclamped bounds on the last one to three pixels, which is why LaneBound may
        // not change which values pass.
        if (!call.window->Passes(MaskValue(mask[x], *call.weights))) continue;
        dest[x] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(source[x], dest[x], *call.c);
      }
    }
  }
};

// Fixes kSaturate to false, leaving the single loop parameter that the table builder fills in.
struct MaskRangeFastRows {
  template <int kLoop>
  static void Run(const MaskRangeCall& call) {
    MaskRangeFastRowsOf<kLoop, false>::Run(call);
  }
};

constexpr auto kMaskRangeLoops = EffectLoops<MaskRangeRows>();
constexpr auto kMaskRangeFastLoops = EffectLoops<MaskRangeFastRows>();

using MaskRangeLoop = void (*)(const MaskRangeCall&);

// Additive and subtractive at constant alpha 255 without tone, unkeyed and
// keyed.
constexpr MaskRangeLoop kSaturatingLoops[2][2] = {
    {&MaskRangeFastRowsOf<LoopIndex(false, true, kBlendAdd, false), true>::Run,
     &MaskRangeFastRowsOf<LoopIndex(false, true, kBlendSubtract, false), true>::Run},
    {&MaskRangeFastRowsOf<LoopIndex(true, true, kBlendAdd, false), true>::Run,
     &MaskRangeFastRowsOf<LoopIndex(true, true, kBlendSubtract, false), true>::Run},
};

// Chooses the loop once per call, so the pixel loops carry no test of the mode.
MaskRangeLoop ChooseLoop(const PixelConstants& c, bool fast) {
  if (!fast) return kMaskRangeLoops[LoopIndex(c)];
  // Each condition is needed for the plain byte add or subtract; alpha 254, for example, goes to
  // the general table. The lookup below treats a mode that isn't subtract as add, so these two
  // must stay the only modes from kBlendAdd up.
  const bool saturating = c.constantAlpha && !c.toneOn && c.alpha == 255 && c.mode >= kBlendAdd;
  if (saturating) return kSaturatingLoops[c.keyed][c.mode == kBlendSubtract];
  return kMaskRangeFastLoops[LoopIndex(c)];
}

// Clamping comes before the cut to 16 bits, where 65536 would otherwise turn into 0. As m is
// 0..255, nothing is lost: a low bound of 70000 becomes 255 and m > 255 fails, while -5 becomes -1
// and passes. `below` is 1 for inclusive bounds, turning m >= bound into m > bound - 1.
__m128i LaneBound(int32_t bound, int below) {
  return _mm_set1_epi16(static_cast<short>(std::clamp(bound, 0, 256) - below));
}

}  // namespace

int FxMaskRange(const BlitArgs& args) {
  MaskedArea area{};
  const int early = PrepareMaskedArea(args, 0, 0, area);
  if (early >= 0) return early;
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  // Without parameters the window is all zeros, and its threshold of 0 lets every mask value
  // through.
  const MaskWindow window = args.params ? MaskWindow{args.params[4], args.params[5], args.params[6]} : MaskWindow{};
  const SimdConstants v = MakeSimdConstants(c);
  const MaskWeights weights = MakeMaskWeights(args.params);
  const MaskSimd maskSimd = MakeMaskSimd(weights);
  // low and threshold are inclusive and go in less 1; high is exclusive and goes in as it is.
  const MaskRangeCall call{&area,
                           &weights,
                           &window,
                           &c,
                           &v,
                           &maskSimd,
                           LaneBound(window.low, 1),
                           LaneBound(window.high, 0),
                           LaneBound(window.threshold, 1)};
  ChooseLoop(c, UseFastEffectLoops(area))(call);
  return 1;
}

}  // namespace emaki
