/*
 * Blends a source rectangle onto the destination at its own size, with a third surface, the mask,
 * setting the opacity of each pixel. DrawMaskBlend has the three areas clipped together, derives
 * the constants once and picks a loop from one of two tables. The loops walk source, mask and
 * destination rows in step and turn each mask pixel into a value m that scales the blend. The
 * scalar pixel function defines the arithmetic. The SSE2 rows must give the same bytes, because
 * they hand the last pixels of a row to that function.
 */
#include "render/fx_mask_blend.h"

#include <algorithm>

#include "render/effect_loops.h"
#include "render/masked_area.h"

namespace emaki {
namespace {

// The core pipeline with the mask value m in place of full coverage, so mode
// 0 blends like mode 1 at full object opacity.
template <bool kKeyed, bool kConstantAlpha, int kMode, bool kTone>
inline uint32_t MaskBlendPixel(uint32_t source, uint32_t dest, int m, const PixelConstants& c) {
  // All 32 bits are compared, alpha included, and on the source as read, so the test has to come
  // before tone changes the lanes.
  if (kKeyed && source == c.key) return dest;
  int s[4];
  for (int lane = 0; lane < 4; ++lane) s[lane] = Lane(source, lane);
  if constexpr (kTone) {
    // Tone reaches lane 3 too, so the coverage below uses the toned alpha. The clamp keeps it in
    // the byte range that the products after it count on.
    for (int lane = 0; lane < 4; ++lane) s[lane] = ClampByte(((s[lane] * c.toneFactor[lane]) >> 7) + c.colourAdd[lane]);
  }
  // The max keeps a zero product from going negative. Alpha 255 with m 255 gives 65024 >> 8 = 254;
  // alpha 128 with m 200 gives 25599 >> 8 = 99.
  const int coverage = kConstantAlpha ? m : std::max(0, s[3] * m - 1) >> 8;
  // Object opacity scales the coverage in the same manner: coverage 128 at alpha 127 gives 16383
  // >> 8 = 63. Coverage 255 at alpha 255 gives 254, so e stays below 255.
  const int e = std::max(0, coverage * (c.alpha + 1) - 1) >> 8;
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int d = Lane(dest, lane);
    int r;
    if constexpr (kMode == kBlendAdd) {
      r = d + Weigh(s[lane], e);
    } else if constexpr (kMode == kBlendSubtract) {
      r = d - Weigh(s[lane], e);
    } else {
      r = Weigh(s[lane], e) + Weigh(d, 255 - e);
    }
    result |= static_cast<uint32_t>(ClampByte(r)) << (8 * lane);
  }
  return result;
}

// Points at locals of DrawMaskBlend, so it is valid only during that call. One argument type lets
// the loops of both tables share a signature.
struct MaskBlendCall {
  const MaskedArea* area;
  const MaskWeights* weights;
  const PixelConstants* c;
  const SimdConstants* v;
  const MaskSimd* mask;
};

// Scalar rows, used for a whole area when UseFastEffectLoops turns the fast ones down.
struct MaskBlendRows {
  template <int kLoop>
  static void Run(const MaskBlendCall& call) {
    using L = EffectLoop<kLoop>;
    const MaskedArea& area = *call.area;
    const int32_t width = area.destRect.right - area.destRect.left;
    const int32_t height = area.destRect.bottom - area.destRect.top;
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* dest = PixelAt(*area.dest, area.destRect.left, area.destRect.top + y);
      const uint32_t* source = PixelAt(*area.source, area.sourceRect.left, area.sourceRect.top + y);
      // The mask advances one pixel for each source and destination pixel, so the width and height
      // taken from destRect must already fit all three surfaces.
      const uint32_t* mask = PixelAt(*area.mask, area.maskLeft, area.maskTop + y);
      for (int32_t x = 0; x < width; ++x) {
        const int m = MaskValue(mask[x], *call.weights);
        dest[x] = MaskBlendPixel<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(source[x], dest[x], m, *call.c);
      }
    }
  }
};

// e = max(0, c1 x (a + 1) - 1) >> 8 in 16-bit lanes: the product is at most
// 255 x 256, exact unsigned. Mode 0 always has a = 255, where e = c1 - 1.
template <int kMode>
inline __m128i MaskOpacity(__m128i coverage, const SimdConstants& v) {
  const __m128i one = _mm_set1_epi16(1);
  if constexpr (kMode == kBlendOpaque) return _mm_subs_epu16(coverage, one);
  // The unsigned saturating subtract does the work of max(0, ...), leaving a zero product at 0.
  // The shift has to be logical, since products above 32767 have their top bit set.
  return _mm_srli_epi16(_mm_subs_epu16(_mm_mullo_epi16(coverage, v.alphaPlusOne), one), 8);
}

// max(0, s x m - 1) >> 8: at most 255 x 255, exact unsigned.
inline __m128i MaskCoverage(__m128i alpha, __m128i m) {
  return _mm_srli_epi16(_mm_subs_epu16(_mm_mullo_epi16(alpha, m), _mm_set1_epi16(1)), 8);
}

// Two toned pixels in 16-bit lanes with their mask values `m` in all four
// lanes of each pixel.
template <bool kConstantAlpha, int kMode>
inline __m128i MaskBlendLanesToned(__m128i s, __m128i d, __m128i m, const SimdConstants& v) {
  s = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, v.toneFactor), 7), v.colourAdd);
  // Clamping before alpha is read and the lanes are weighted matches the scalar path, and keeps
  // the later products, at most 255 x 128, within 16 bits.
  s = _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(255));
  __m128i coverage = m;
  // Selector 0xFF copies lane 3, the toned alpha, over all four lanes of its pixel, so colour and
  // alpha lanes get one opacity.
  if constexpr (!kConstantAlpha) coverage = MaskCoverage(_mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF), m);
  const __m128i e = MaskOpacity<kMode>(coverage, v);
  // With e = 127 both factors are 64, so 200 drawn over 100 gives 100 + 50 = 150. With e = 0 they
  // are 0 and 128, which returns the destination unchanged.
  const __m128i sourceFactor = _mm_srli_epi16(_mm_add_epi16(e, _mm_set1_epi16(1)), 1);
  const __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(s, sourceFactor), 7);
  // Sums above 255 and, in the next mode, negative differences are passed on as they are; the
  // unsigned pack in MaskBlendPixels4 brings them back to 0..255.
  if constexpr (kMode == kBlendAdd) return _mm_add_epi16(d, weighted);
  if constexpr (kMode == kBlendSubtract) return _mm_sub_epi16(d, weighted);
  // (256 - e) >> 1 is 128 - ((e + 1) >> 1).
  const __m128i destFactor = _mm_sub_epi16(_mm_set1_epi16(128), sourceFactor);
  return _mm_add_epi16(weighted, _mm_srli_epi16(_mm_mullo_epi16(d, destFactor), 7));
}

// Four pixels with their mask values `m` in both halves of each 32-bit lane.
template <bool kKeyed, bool kConstantAlpha, int kMode, bool kTone>
inline __m128i MaskBlendPixels4(__m128i source, __m128i dest, __m128i m, const SimdConstants& v) {
  const __m128i zero = _mm_setzero_si128();
  // Modes 0 and 1 combine alike here.
  constexpr int kCombine = kMode == kBlendOpaque ? kBlendAlpha : kMode;
  __m128i result;
  if constexpr (kTone) {
    // Doubling the 32-bit lanes of m spreads each mask value over the four 16-bit lanes of its
    // pixel.
    const __m128i low = MaskBlendLanesToned<kConstantAlpha, kMode>(
        _mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(dest, zero), _mm_unpacklo_epi32(m, m), v);
    const __m128i high = MaskBlendLanesToned<kConstantAlpha, kMode>(
        _mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(dest, zero), _mm_unpackhi_epi32(m, m), v);
    result = _mm_packus_epi16(low, high);
  } else {
    // The opacity of four untoned pixels at once, before spreading them.
    __m128i coverage = m;
    if constexpr (!kConstantAlpha) {
      const __m128i alpha = _mm_srli_epi32(source, 24);
      // Alpha is copied into both halves of its lane to line up with m, so one 16-bit multiply
      // serves both.
      coverage = MaskCoverage(_mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)), m);
    }
    // 2 x ((e + 1) >> 1) for the high-half products. In mode 0, e + 1 is
    // max(c1, 1), whose even part is that of c1.
    __m128i factors;
    if constexpr (kMode == kBlendOpaque) {
      factors = _mm_andnot_si128(_mm_set1_epi16(1), coverage);
    } else {
      const __m128i e = MaskOpacity<kMode>(coverage, v);
      // For e = 99 this gives 100, twice the factor 50; for e = 98 the low bit of 99 is cleared,
      // giving 98, twice 49.
      factors = _mm_andnot_si128(_mm_set1_epi16(1), _mm_add_epi16(e, _mm_set1_epi16(1)));
    }
    // A zero below each byte puts it in the high half of its lane, so the high half of a product
    // with 2f is byte x f >> 7: 200 x 256 x 100 >> 16 is 78, as is 200 x 50 >> 7.
    const __m128i low =
        BlendLanesUntoned<false, kCombine>(_mm_unpacklo_epi8(zero, source), _mm_unpacklo_epi8(zero, dest),
                                           _mm_unpacklo_epi8(dest, zero), _mm_unpacklo_epi32(factors, factors), v);
    const __m128i high =
        BlendLanesUntoned<false, kCombine>(_mm_unpackhi_epi8(zero, source), _mm_unpackhi_epi8(zero, dest),
                                           _mm_unpackhi_epi8(dest, zero), _mm_unpackhi_epi32(factors, factors), v);
    result = _mm_packus_epi16(low, high);
  }
  if constexpr (kKeyed) {
    // The blend has already run for keyed pixels; this puts their destination back, as the early
    // return does in the scalar function.
    const __m128i keyed = _mm_cmpeq_epi32(source, v.key);
    result = _mm_or_si128(_mm_and_si128(keyed, dest), _mm_andnot_si128(keyed, result));
  }
  return result;
}

struct MaskBlendFastRows {
  template <int kLoop>
  static void Run(const MaskBlendCall& call) {
    using L = EffectLoop<kLoop>;
    const MaskedArea& area = *call.area;
    // Local copies: the stores could otherwise alias them and force reloads.
    const SimdConstants v = *call.v;
    const MaskSimd w = *call.mask;
    const int32_t width = area.destRect.right - area.destRect.left;
    const int32_t height = area.destRect.bottom - area.destRect.top;
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* dest = PixelAt(*area.dest, area.destRect.left, area.destRect.top + y);
      const uint32_t* source = PixelAt(*area.source, area.sourceRect.left, area.sourceRect.top + y);
      const uint32_t* mask = PixelAt(*area.mask, area.maskLeft, area.maskTop + y);
      // Loads and stores are unaligned because a clipped left edge can fall on any pixel.
      auto four = [&](int32_t at) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + at));
        const __m128i m = MaskValues4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + at)), w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at),
                         MaskBlendPixels4<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(s, d, m, v));
      };
      int32_t x = 0;
      // Two independent groups a turn hide the long chain from mask to blend.
      for (; x + 8 <= width; x += 8) {
        four(x);
        four(x + 4);
      }
      for (; x + 4 <= width; x += 4) four(x);
      // Up to three pixels remain. A row of 15 takes one turn of eight, one group of four and
      // three here, so a difference between the two forms would show at the right edge.
      for (; x < width; ++x) {
        const int m = MaskValue(mask[x], *call.weights);
        dest[x] = MaskBlendPixel<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(source[x], dest[x], m, *call.c);
      }
    }
  }
};

// Both tables are indexed by LoopIndex(c), so an index must select the same key, alpha, mode and
// tone choice in each.
constexpr auto kMaskBlendLoops = EffectLoops<MaskBlendRows>();
constexpr auto kMaskBlendFastLoops = EffectLoops<MaskBlendFastRows>();

}  // namespace

int DrawMaskBlend(const BlitArgs& args, int64_t maskDx, int64_t maskDy) {
  MaskedArea area{};
  const int early = PrepareMaskedArea(args, maskDx, maskDy, area);
  // A result of 0 or more ends the call with that value; only a negative one means that `area` is
  // ready to draw.
  if (early >= 0) return early;
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  const SimdConstants v = MakeSimdConstants(c);
  const MaskWeights weights = MakeMaskWeights(args.params);
  // Built from the scalar weights, so both forms of the mask value rest on the same numbers.
  const MaskSimd maskSimd = MakeMaskSimd(weights);
  const MaskBlendCall call{&area, &weights, &c, &v, &maskSimd};
  (UseFastEffectLoops(area) ? kMaskBlendFastLoops : kMaskBlendLoops)[LoopIndex(c)](call);
  return 1;
}

// With no offset the mask is read at the source pixel's own coordinates: a source rectangle
// starting at column 64 meets mask column 64, not column 0.
int FxMaskBlend(const BlitArgs& args) { return DrawMaskBlend(args, 0, 0); }

}  // namespace emaki
