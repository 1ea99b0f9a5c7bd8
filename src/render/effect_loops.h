// Pieces the extended-draw effects share: the per-call loop choice over the
// 32 combinations, the mask value of a mask pixel, and clip helpers that keep
// every read and write inside its surface.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "display/surface/surface_table.h"
#include "render/pixel_pipeline.h"

namespace emaki {

template <int kLoop>
struct EffectLoop {
  static constexpr bool kKeyed = (kLoop & 16) != 0;
  static constexpr bool kConstantAlpha = (kLoop & 8) != 0;
  static constexpr int kMode = (kLoop >> 1) & 3;
  static constexpr bool kTone = (kLoop & 1) != 0;
};

// One instance of `Body::template Run<loop>` for each of the 32 loops, so a
// call picks its loop by LoopIndex once and the loop tests no mode.
template <typename Body, size_t... kLoops>
constexpr auto MakeEffectLoops(std::index_sequence<kLoops...>) {
  return std::array{&Body::template Run<static_cast<int>(kLoops)>...};
}
template <typename Body>
constexpr auto EffectLoops() {
  return MakeEffectLoops<Body>(std::make_index_sequence<32>{});
}

// Weights of the mask's blue, green and red bytes and a bias, each the low
// 16 bits of its parameter as a signed value.
struct MaskWeights {
  int16_t blue;
  int16_t green;
  int16_t red;
  int16_t bias;
};

inline MaskWeights MakeMaskWeights(const int32_t* params) {
  auto low16 = [&](int i) {
    return params ? static_cast<int16_t>(static_cast<uint32_t>(params[i]) & 0xFFFF) : int16_t{0};
  };
  return {low16(0), low16(1), low16(2), low16(3)};
}

constexpr int SaturateShort(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
constexpr int WrapShort(int v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF));
}

// 16-bit lane products wrap; the sums across the lanes saturate at each step;
// the result is clamped to a byte.
inline int MaskValue(uint32_t mask, const MaskWeights& w) {
  const int b = WrapShort(Lane(mask, 0) * w.blue);
  const int g = WrapShort(Lane(mask, 1) * w.green);
  const int r = WrapShort(Lane(mask, 2) * w.red);
  return ClampByte(SaturateShort(SaturateShort(SaturateShort(b + g) + r) + w.bias));
}

// The weights and bias spread for four mask pixels at a time: blue and red
// share one 32-bit lane (low and high half), green sits in the low half with
// a weight of 0 for the alpha byte above it.
struct MaskSimd {
  __m128i blueRed;
  __m128i green;
  __m128i bias;
};

inline MaskSimd MakeMaskSimd(const MaskWeights& w) {
  auto pair = [](int16_t low, int16_t high) {
    return _mm_set1_epi32(
        static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low)));
  };
  return {pair(w.blue, w.red), pair(w.green, 0), pair(w.bias, 0)};
}

// The mask values of four mask pixels, each in both halves of its 32-bit
// lane. mullo keeps the low 16 bits of each product, adds saturates each sum
// in the reference's order: (blue + green) + red, then the bias.
inline __m128i MaskValues4(__m128i mask, const MaskSimd& w) {
  const __m128i bytes = _mm_set1_epi32(0x00FF00FF);
  const __m128i blueRed = _mm_mullo_epi16(_mm_and_si128(mask, bytes), w.blueRed);
  const __m128i green = _mm_mullo_epi16(_mm_srli_epi16(mask, 8), w.green);
  __m128i sum = _mm_adds_epi16(blueRed, green);
  sum = _mm_adds_epi16(sum, _mm_srli_epi32(blueRed, 16));
  sum = _mm_adds_epi16(sum, w.bias);
  sum = _mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(255));
  // Only the low halves hold m; copy them over the high ones.
  const __m128i low = _mm_slli_epi32(sum, 16);
  return _mm_or_si128(low, _mm_srli_epi32(low, 16));
}

// A float truncated toward zero into 32 bits: out-of-range values saturate,
// NaN gives 0.
inline int32_t TruncToInt32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

constexpr int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

inline Rect SurfaceBounds(const SurfaceRecord& surface) { return {0, 0, surface.width, surface.height}; }

constexpr int32_t ClampToInt32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

inline Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

inline bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Wrapping 32-bit arithmetic, as the renderers' integer words behave.
constexpr int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace emaki
