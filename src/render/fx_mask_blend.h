// Extended-draw effects 2 and 35: the source drawn unscaled with every
// pixel's opacity taken from a mask surface, its blue, green and red bytes
// weighted and summed with a bias. Effect 35 lays the mask rectangle
// anywhere in the mask surface.
#pragma once

#include "render/render_table.h"

namespace emaki {

// P0 mask surface, P1..P3 blue, green and red weights, P4 bias. 1 after
// drawing or when clipping left nothing; 0 for an empty source, destination
// or mask slot.
int FxMaskBlend(const BlitArgs& args);

// As FxMaskBlend; P5, P6 the mask pixel that meets the source rectangle's
// top-left corner as passed, before clipping.
int FxMaskBlendOffset(const BlitArgs& args);

// The shared body: source pixel (x, y) meets mask pixel (x + maskDx, y + maskDy).
int DrawMaskBlend(const BlitArgs& args, int64_t maskDx, int64_t maskDy);

}  // namespace emaki
