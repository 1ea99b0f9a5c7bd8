// Whole-surface filters outside the renderer: a tone curve blended by a
// strength (ColFilter, the motion runner's tone step) and box and depth blurs
// through an integral image (BlurFilter). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "display/surface/surface_history.h"

namespace emaki {

// Pivot, output at 0, output at the pivot, output at 255; three curves.
using ToneCurves = std::array<int32_t, 12>;
inline constexpr ToneCurves kIdentityToneCurves{255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};

enum ToneMode : int32_t { kToneChannels = 0, kToneGrey = 1 };

// The file id a tone-filter part carries in the surface history.
inline constexpr int32_t kToneFilterFileId = -1;

// The curve's value at x (0..255).
int32_t ToneCurveAt(int32_t pivot, int32_t at0, int32_t atPivot, int32_t at255, int32_t x);

// Over the smaller width and height of the two surfaces: mode 0 maps B, G, R
// through curves 0, 1, 2; mode 1 maps the grey to R, G, B through curves
// 0, 1, 2; other modes change nothing. Alpha is kept. A filter in place
// (dest == source) is appended to the surface's history; a fifth part is
// dropped as the history refuses it. 0 when a slot is empty, else 1.
int ApplyToneFilter(int dest, int source, int32_t strength, int32_t mode, const ToneCurves& curves);

// The history part ApplyToneFilter records.
SurfaceHistoryPart ToneFilterPart(int32_t strength, int32_t mode, const ToneCurves& curves);
// Applies a recorded tone-filter part to the slot again, without recording
// it a second time; for the page snapshot rebuilding the surface.
int ReplayToneFilterPart(int slot, const SurfaceHistoryPart& part);

enum BlurType : int32_t {
  kBlurTableOnly = 0,
  kBlurIntegralImage = 1,
  kBlurBox = 2,
  kBlurDepth = 3,
};

// Boxes are at most this wide and high: the reciprocal table ends there, so
// larger surfaces are refused.
inline constexpr int32_t kMaxBlurSide = 1023;

// 2^24 / (h * w) for a box of h x w pixels (1..1023 each); the table is made
// on first use and kept.
uint32_t BlurReciprocal(int32_t h, int32_t w);

// Type 1: integral image of `second` into `first`. Type 2: box blur into
// `first` from the integral image in `second`, params {rx, ry}. Type 3: depth
// blur, params {depth surface, ox, oy, P3..P9} (index = P number). Missing
// params count as 0 (the depth surface as -1). 1 on success or for a type
// that does nothing; 0 for an empty slot, surfaces that do not fit or the
// same slot twice where they must differ.
int ApplyBlurFilter(int32_t type, int first, int second, std::span<const int32_t> params = {});

void BindImageFilterCommands();

}  // namespace emaki
