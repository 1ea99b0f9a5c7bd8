// The scaled core blitter: a source rectangle stretched or shrunk onto a
// destination rectangle of any size, mirrored on an axis whose source range is
// reversed. Entries 8-15.
#pragma once

#include "render/render_table.h"

namespace emaki {

// 1 after drawing or when the destination rectangle is empty; 0 for an empty
// source or destination slot.
int BlitScaled(const BlitArgs& args);

// The source unit that destination unit `unit` (0 at destFrom) of one axis
// of a scaled draw shows; false when such an axis is never drawn. The hit
// test reads the pixel the drawing put there.
bool ScaledSourceUnit(int32_t sourceFrom, int32_t sourceTo, int32_t destFrom, int32_t destTo, int64_t unit,
                      int32_t* out);

}  // namespace emaki
