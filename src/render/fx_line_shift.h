// Extended-draw effect 22: the source rectangle drawn at its own size, one
// destination row at a time, each row kept, dropped or displaced by one line
// of a raster table.
#pragma once

#include "render/render_table.h"

namespace emaki {

// P1 slot of the raster table, P2 the line of the first destination row,
// P3..P4 the keys of rows drawn, P5..P6 the keys of rows displaced by their
// line's (dx, dy). Rows whose line lies outside the table are not drawn; a
// slot without a raster table draws nothing. 1, also when nothing was
// drawn; 0 for an empty source or destination slot.
int FxLineShift(const BlitArgs& args);

}  // namespace emaki
