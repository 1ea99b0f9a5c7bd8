// Pieces the extended-draw effects share: the per-call loop choice over the
// 32 combinations, the mask value of a mask pixel, and clip helpers that keep
// every read and write inside its surface.
#pragma once

#include <array>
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
