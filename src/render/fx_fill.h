// Extended-draw effect 0: the object's area is filled with the colour of its
// parameter P1, with the object's alpha, blend mode and tone. The source
// surface gives only the size of the area.
#pragma once

#include "render/render_table.h"

namespace emaki {

// 1 after filling or when clipping left nothing; 0 for an empty destination
// slot.
int FxFill(const BlitArgs& args);

}  // namespace emaki
