// The untoned pixel pipeline with eight pixels a register, for processors
// with AVX2: the operations of pixel_pipeline.h lane for lane (unpacks and
// packs stay inside each 128-bit half, so the pixel order is that of two
// SSE2 groups), hence the same bits. A loop that uses it ends with
// _mm256_zeroupper, so the SSE2 code after it pays nothing for the switch.
#pragma once

#include <immintrin.h>

#include "render/pixel_pipeline.h"

namespace emaki {

#define EMAKI_AVX2 __attribute__((target("avx2")))

struct WideConstants {
  __m256i key;
  __m256i alphaPlusOne;
  __m256i sourceFactor2;
  __m256i destFactor2;
};

EMAKI_AVX2 inline WideConstants Widen(const SimdConstants& v) {
  return {_mm256_broadcastsi128_si256(v.key), _mm256_broadcastsi128_si256(v.alphaPlusOne),
          _mm256_broadcastsi128_si256(v.sourceFactor2), _mm256_broadcastsi128_si256(v.destFactor2)};
}

// OpacityFactors4 for eight pixels.
template <int kMode>
EMAKI_AVX2 inline __m256i OpacityFactors8(__m256i source, const WideConstants& w) {
  __m256i e = _mm256_srli_epi32(source, 24);
  if constexpr (kMode != kBlendOpaque) {
    e = _mm256_srli_epi32(_mm256_subs_epu16(_mm256_mullo_epi16(e, w.alphaPlusOne), _mm256_set1_epi32(1)), 8);
  }
  const __m256i factor = _mm256_andnot_si256(_mm256_set1_epi32(1), _mm256_add_epi32(e, _mm256_set1_epi32(1)));
  return _mm256_or_si256(factor, _mm256_slli_epi32(factor, 16));
}

// BlendLanesUntoned for four pixels.
template <bool kConstantAlpha, int kMode>
EMAKI_AVX2 inline __m256i BlendLanes8(__m256i shiftedSource, __m256i shiftedDest, __m256i dest, __m256i factor2,
                                      const WideConstants& w) {
  const __m256i weighted = _mm256_mulhi_epu16(shiftedSource, kConstantAlpha ? w.sourceFactor2 : factor2);
  if constexpr (kMode == kBlendAdd) return _mm256_add_epi16(dest, weighted);
  if constexpr (kMode == kBlendSubtract) return _mm256_sub_epi16(dest, weighted);
  const __m256i destFactor = kConstantAlpha ? w.destFactor2 : _mm256_sub_epi16(_mm256_set1_epi16(256), factor2);
  return _mm256_add_epi16(weighted, _mm256_mulhi_epu16(shiftedDest, destFactor));
}

// BlendPixels4 without tone, for eight pixels.
template <bool kKeyed, bool kConstantAlpha, int kMode>
EMAKI_AVX2 inline __m256i BlendPixels8(__m256i source, __m256i dest, const WideConstants& w) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lowFactor = zero;
  __m256i highFactor = zero;
  if constexpr (!kConstantAlpha) {
    const __m256i factors = OpacityFactors8<kMode>(source, w);
    lowFactor = _mm256_unpacklo_epi32(factors, factors);
    highFactor = _mm256_unpackhi_epi32(factors, factors);
  }
  const __m256i low =
      BlendLanes8<kConstantAlpha, kMode>(_mm256_unpacklo_epi8(zero, source), _mm256_unpacklo_epi8(zero, dest),
                                         _mm256_unpacklo_epi8(dest, zero), lowFactor, w);
  const __m256i high =
      BlendLanes8<kConstantAlpha, kMode>(_mm256_unpackhi_epi8(zero, source), _mm256_unpackhi_epi8(zero, dest),
                                         _mm256_unpackhi_epi8(dest, zero), highFactor, w);
  __m256i result = _mm256_packus_epi16(low, high);
  if constexpr (kKeyed) {
    const __m256i keyed = _mm256_cmpeq_epi32(source, w.key);
    result = _mm256_or_si256(_mm256_and_si256(keyed, dest), _mm256_andnot_si256(keyed, result));
  }
  return result;
}

inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace emaki
