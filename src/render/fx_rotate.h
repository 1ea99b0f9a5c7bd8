// Extended-draw effect 3: the source turned about a pivot and stretched to
// the object's scaled placement, one nearest source pixel per destination
// pixel, filled row by row between the turned figure's sides.
#pragma once

#include "render/render_table.h"

namespace emaki {

// P1 angle (65536 a turn, clockwise on screen), P2 and P3 the pivot in source
// pixels from the source rectangle's top-left corner. 1 when done, also when
// nothing was drawn; 0 for an empty source or destination slot.
int FxRotate(const BlitArgs& args);

}  // namespace emaki
