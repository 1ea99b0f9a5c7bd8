// Extended-draw effect 23: the source rectangle at its own size, smoothed
// along each row by first-order recursive filters running left to right,
// right to left, or both averaged. The cost per pixel does not depend on the
// strength of the blur.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kBlurEntry = kFirstEffectEntry + 23;
inline constexpr int kBlurLeadCount = 2048;
inline constexpr int32_t kBlurMaxDecay = 2047;
// Stored after the last lead: the table is built.
inline constexpr int32_t kBlurLeadsBuilt = 999999;

// Lead of the two-way blur at decay k (1/2048 units): how many columns
// each pass runs ahead of the column it stores; built on first use.
int32_t BlurLead(int32_t decay);

// P2 and P3 the decays of the left-to-right and the right-to-left pass in
// 1/2048 (0 or less: off; 2048 and more: 2047). Both off: a plain unscaled
// draw without colour key. 1, also when clipping left nothing; 0 for an
// empty surface slot or when the line buffers cannot be had.
int FxBlur(const BlitArgs& args);

}  // namespace emaki
