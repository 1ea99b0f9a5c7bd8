// The unscaled core blitter: a source rectangle one to one onto the
// destination with colour key, constant or per-pixel alpha, four blend modes
// and tone. Entries 0-7, 16-31 and the effects without a renderer of their own.
#pragma once

#include "render/render_table.h"

namespace emaki {

// 1 after drawing or when clipping left nothing; 0 for an empty source or
// destination slot.
int BlitUnscaled(const BlitArgs& args);

}  // namespace emaki
