// Extended-draw effect 1: the source drawn at its own size with every row
// moved sideways and fed from a source row moved up or down, both by sine
// waves whose phases advance row by row.
#pragma once

#include "render/render_table.h"

namespace emaki {

// P1 horizontal amplitude, P2 its phase on the first row, P3 its step per
// row; P4..P6 the same for the vertical offset. 1 after drawing, also when
// nothing was drawn; 0 for an empty source or destination slot.
int FxWave(const BlitArgs& args);

}  // namespace emaki
