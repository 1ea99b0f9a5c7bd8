// The scaled core blitter: a source rectangle stretched or shrunk onto a
// destination rectangle of any size, mirrored on an axis whose source range is
// reversed. Entries 8-15.
#pragma once

#include "render/render_table.h"

namespace emaki {

// 1 after drawing or when the destination rectangle is empty; 0 for an empty
// source or destination slot.
int BlitScaled(const BlitArgs& args);

}  // namespace emaki
