// The pixel pipeline every core renderer shares: key test on the raw source
// pixel, tone stage, opacity, weighting and one of four combinations, on the
// lanes B, G, R, A of a pixel. Each stage is a template parameter so a call
// settles them once and its loop tests nothing but the key.
//
// The scalar functions are the reference; the SSE2 ones do four pixels at a
// time in 16-bit lanes and must give the same bits.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "display/surface/surface_table.h"
#include "render/render_table.h"

namespace emaki {

enum BlendMode : int { kBlendOpaque = 0, kBlendAlpha = 1, kBlendAdd = 2, kBlendSubtract = 3 };

// Settled once per call from CurrentDrawObject, the colour-add vector and the
// key.
struct PixelConstants {
  int mode;   // normalised: 0..3
  int alpha;  // 0..255; 255 in mode 0
  bool constantAlpha;
  bool toneOn;
  bool keyed;
  uint32_t key;
  int toneFactor[4];  // B, G, R (0..128), A (128)
  int colourAdd[4];   // signed 16-bit
};

PixelConstants MakePixelConstants(const DrawObject* object, const int32_t* colourAdd, uint32_t colourKey);

// Index of the loop for these constants among the 32: key x alpha source x
// mode x tone.
constexpr int LoopIndex(bool keyed, bool constantAlpha, int mode, bool toneOn) {
  return (keyed ? 16 : 0) | (constantAlpha ? 8 : 0) | (mode << 1) | (toneOn ? 1 : 0);
}
inline int LoopIndex(const PixelConstants& c) { return LoopIndex(c.keyed, c.constantAlpha, c.mode, c.toneOn); }

// A surface a renderer may touch: present, with pixels, 32-bit; else null.
SurfaceRecord* DrawableSurface(int slot);

inline uint32_t* PixelAt(const SurfaceRecord& surface, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(surface.pixels + static_cast<ptrdiff_t>(y) * surface.pitch) + x;
}

// Whether the bytes of rectangle `a` of one surface and rectangle `b` of
// another share memory: then loads of four pixels at a time could see pixels
// the reference would have written first.
inline bool SharesMemory(const SurfaceRecord& first, const Rect& a, const SurfaceRecord& second, const Rect& b) {
  const uint8_t* firstStart = reinterpret_cast<const uint8_t*>(PixelAt(first, a.left, a.top));
  const uint8_t* firstEnd = reinterpret_cast<const uint8_t*>(PixelAt(first, a.right, a.bottom - 1));
  const uint8_t* secondStart = reinterpret_cast<const uint8_t*>(PixelAt(second, b.left, b.top));
  const uint8_t* secondEnd = reinterpret_cast<const uint8_t*>(PixelAt(second, b.right, b.bottom - 1));
  return firstStart < secondEnd && secondStart < firstEnd;
}

// W(c, w): c weighted by w in 0..255; the factor (w + 1) >> 1 runs 0..128.
constexpr int Weigh(int c, int w) { return (c * ((w + 1) >> 1)) >> 7; }

constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

constexpr int Lane(uint32_t pixel, int lane) { return static_cast<int>((pixel >> (8 * lane)) & 0xFF); }

template <bool kKeyed, bool kConstantAlpha, int kMode, bool kTone>
inline uint32_t BlendPixelScalar(uint32_t source, uint32_t dest, const PixelConstants& c) {
  if (kKeyed && source == c.key) return dest;
  int s[4];
  for (int lane = 0; lane < 4; ++lane) s[lane] = Lane(source, lane);
  if constexpr (kTone) {
    for (int lane = 0; lane < 4; ++lane) s[lane] = ClampByte(((s[lane] * c.toneFactor[lane]) >> 7) + c.colourAdd[lane]);
  }
  uint32_t result = 0;
  if constexpr (kMode == kBlendOpaque && kConstantAlpha) {
    for (int lane = 0; lane < 4; ++lane) result |= static_cast<uint32_t>(s[lane]) << (8 * lane);
    return result;
  }
  int e = c.alpha;
  if constexpr (!kConstantAlpha) e = kMode == kBlendOpaque ? s[3] : std::max(0, s[3] * (c.alpha + 1) - 1) >> 8;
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

// The per-call constants spread over 16-bit lanes, two pixels a register.
struct SimdConstants {
  __m128i key;
  __m128i toneFactor;
  __m128i colourAdd;
  __m128i alphaPlusOne;
  __m128i sourceFactor;   // (e + 1) >> 1 for a constant e
  __m128i destFactor;     // (256 - e) >> 1
  __m128i sourceFactor2;  // the same, doubled, for the high-half products
  __m128i destFactor2;
};

inline SimdConstants MakeSimdConstants(const PixelConstants& c) {
  SimdConstants v;
  v.key = _mm_set1_epi32(static_cast<int>(c.key));
  v.toneFactor = _mm_setr_epi16(c.toneFactor[0], c.toneFactor[1], c.toneFactor[2], c.toneFactor[3], c.toneFactor[0],
                                c.toneFactor[1], c.toneFactor[2], c.toneFactor[3]);
  v.colourAdd = _mm_setr_epi16(c.colourAdd[0], c.colourAdd[1], c.colourAdd[2], c.colourAdd[3], c.colourAdd[0],
                               c.colourAdd[1], c.colourAdd[2], c.colourAdd[3]);
  v.alphaPlusOne = _mm_set1_epi16(static_cast<short>(c.alpha + 1));
  v.sourceFactor = _mm_set1_epi16(static_cast<short>((c.alpha + 1) >> 1));
  v.destFactor = _mm_set1_epi16(static_cast<short>((256 - c.alpha) >> 1));
  v.sourceFactor2 = _mm_slli_epi16(v.sourceFactor, 1);
  v.destFactor2 = _mm_slli_epi16(v.destFactor, 1);
  return v;
}

// Per-pixel doubled source factors 2 x ((e + 1) >> 1) of four untoned pixels, each
// pixel's factor in both halves of its 32-bit lane; worked out before the
// pixels are spread over 16-bit lanes, once for four pixels.
template <int kMode>
inline __m128i OpacityFactors4(__m128i source, const SimdConstants& v) {
  __m128i e = _mm_srli_epi32(source, 24);
  if constexpr (kMode != kBlendOpaque) {
    // s x (a + 1) is at most 65280: exact in unsigned 16 bits.
    e = _mm_srli_epi32(_mm_subs_epu16(_mm_mullo_epi16(e, v.alphaPlusOne), _mm_set1_epi32(1)), 8);
  }
  // ((e + 1) >> 1) << 1, for the high-half products.
  const __m128i factor = _mm_andnot_si128(_mm_set1_epi32(1), _mm_add_epi32(e, _mm_set1_epi32(1)));
  return _mm_or_si128(factor, _mm_slli_epi32(factor, 16));
}

// W(c, w) from c << 8 and 2 x ((w + 1) >> 1): the high half of the product
// is (c x ((w + 1) >> 1)) >> 7 exactly, with no shift after the multiply.
inline __m128i WeighHigh(__m128i shifted, __m128i factor2) { return _mm_mulhi_epu16(shifted, factor2); }

// Two untoned pixels, given as c << 8 in 16-bit lanes (bytes unpacked into
// the high halves). `factor2` holds the doubled per-pixel source factors.
template <bool kConstantAlpha, int kMode>
inline __m128i BlendLanesUntoned(__m128i shiftedSource, __m128i shiftedDest, __m128i dest, __m128i factor2,
                                 const SimdConstants& v) {
  const __m128i sourceFactor = kConstantAlpha ? v.sourceFactor2 : factor2;
  const __m128i weighted = WeighHigh(shiftedSource, sourceFactor);
  if constexpr (kMode == kBlendAdd) return _mm_add_epi16(dest, weighted);
  if constexpr (kMode == kBlendSubtract) return _mm_sub_epi16(dest, weighted);
  // 2 x ((256 - e) >> 1) is 256 - 2 x ((e + 1) >> 1).
  const __m128i destFactor = kConstantAlpha ? v.destFactor2 : _mm_sub_epi16(_mm_set1_epi16(256), factor2);
  return _mm_add_epi16(weighted, WeighHigh(shiftedDest, destFactor));
}

// Two toned pixels in 16-bit lanes; the toned alpha gives the opacity.
template <bool kConstantAlpha, int kMode>
inline __m128i BlendLanes(__m128i s, __m128i d, const SimdConstants& v) {
  s = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, v.toneFactor), 7), v.colourAdd);
  s = _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(255));
  if constexpr (kMode == kBlendOpaque && kConstantAlpha) return s;
  __m128i sourceFactor = v.sourceFactor;
  __m128i destFactor = v.destFactor;
  if constexpr (!kConstantAlpha) {
    __m128i e = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    if constexpr (kMode != kBlendOpaque) {
      // s x (a + 1) is at most 65280: exact in unsigned 16 bits.
      e = _mm_srli_epi16(_mm_subs_epu16(_mm_mullo_epi16(e, v.alphaPlusOne), _mm_set1_epi16(1)), 8);
    }
    sourceFactor = _mm_srli_epi16(_mm_add_epi16(e, _mm_set1_epi16(1)), 1);
    // (256 - e) >> 1 is 128 - ((e + 1) >> 1).
    destFactor = _mm_sub_epi16(_mm_set1_epi16(128), sourceFactor);
  }
  const __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(s, sourceFactor), 7);
  if constexpr (kMode == kBlendAdd) return _mm_add_epi16(d, weighted);
  if constexpr (kMode == kBlendSubtract) return _mm_sub_epi16(d, weighted);
  return _mm_add_epi16(weighted, _mm_srli_epi16(_mm_mullo_epi16(d, destFactor), 7));
}

// Four pixels.
template <bool kKeyed, bool kConstantAlpha, int kMode, bool kTone>
inline __m128i BlendPixels4(__m128i source, __m128i dest, const SimdConstants& v) {
  const __m128i zero = _mm_setzero_si128();
  __m128i result;
  if constexpr (kMode == kBlendOpaque && kConstantAlpha && !kTone) {
    result = source;
  } else if constexpr (!kTone) {
    __m128i lowFactor = zero;
    __m128i highFactor = zero;
    if constexpr (!kConstantAlpha) {
      const __m128i factors = OpacityFactors4<kMode>(source, v);
      lowFactor = _mm_unpacklo_epi32(factors, factors);
      highFactor = _mm_unpackhi_epi32(factors, factors);
    }
    const __m128i low = BlendLanesUntoned<kConstantAlpha, kMode>(
        _mm_unpacklo_epi8(zero, source), _mm_unpacklo_epi8(zero, dest), _mm_unpacklo_epi8(dest, zero), lowFactor, v);
    const __m128i high = BlendLanesUntoned<kConstantAlpha, kMode>(
        _mm_unpackhi_epi8(zero, source), _mm_unpackhi_epi8(zero, dest), _mm_unpackhi_epi8(dest, zero), highFactor, v);
    result = _mm_packus_epi16(low, high);
  } else {
    const __m128i low =
        BlendLanes<kConstantAlpha, kMode>(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(dest, zero), v);
    const __m128i high =
        BlendLanes<kConstantAlpha, kMode>(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(dest, zero), v);
    result = _mm_packus_epi16(low, high);
  }
  if constexpr (kKeyed) {
    const __m128i keyed = _mm_cmpeq_epi32(source, v.key);
    result = _mm_or_si128(_mm_and_si128(keyed, dest), _mm_andnot_si128(keyed, result));
  }
  return result;
}

// Additive or subtractive at constant alpha 255 without tone: W(c, 255) = c,
// so the combination is a saturating byte add or subtract.
template <bool kKeyed, int kMode>
inline __m128i SaturatePixels4(__m128i source, __m128i dest, const SimdConstants& v) {
  __m128i result = kMode == kBlendAdd ? _mm_adds_epu8(dest, source) : _mm_subs_epu8(dest, source);
  if constexpr (kKeyed) {
    const __m128i keyed = _mm_cmpeq_epi32(source, v.key);
    result = _mm_or_si128(_mm_and_si128(keyed, dest), _mm_andnot_si128(keyed, result));
  }
  return result;
}

}  // namespace emaki
