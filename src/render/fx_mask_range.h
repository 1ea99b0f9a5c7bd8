// Extended-draw effect 34: the source drawn unscaled, exactly as the core
// blitter would, but only where the mask value of the mask surface lies in a
// window or at or above a threshold.
#pragma once

#include "render/render_table.h"

namespace emaki {

// P0 mask surface, P1..P3 weights, P4 bias, P5..P6 window [low, high), P7
// threshold. 1 after drawing or when clipping left nothing; 0 for an empty
// source, destination or mask slot.
int FxMaskRange(const BlitArgs& args);

}  // namespace emaki
