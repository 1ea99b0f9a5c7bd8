// The unscaled core blitter: a source rectangle one to one onto the
// destination with colour key, constant or per-pixel alpha, four blend modes
// and tone. Entries 0-7, 16-31 and the effects without a renderer of their own.
#pragma once

#include "render/pixel_pipeline.h"
#include "render/render_table.h"

namespace emaki {

// One row of the unscaled blit: `width` source pixels onto as many
// destination pixels.
using UnscaledRow = void (*)(uint32_t* dest, const uint32_t* source, int32_t width, const PixelConstants& c,
                             const SimdConstants& v);

// The row loop for these constants: the SSE2 one when `fast`, else the
// scalar reference. The fast one loads four pixels before storing any, so
// source and destination rows must not share memory.
UnscaledRow ChooseUnscaledRow(const PixelConstants& c, bool fast);

// 1 after drawing or when clipping left nothing; 0 for an empty source or
// destination slot.
int BlitUnscaled(const BlitArgs& args);

}  // namespace emaki
