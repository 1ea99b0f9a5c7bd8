// The pixel hit test under the mouse and the commands that act on the
// screen outside the composition: a direct draw, clearing everything, the
// screen offset and clip, and the wait for a composed frame.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

// The source pixel of the object under CursorPos (or its distance from the
// colour key); 0 is no hit. Visibility, alpha and clip are not consulted.
uint32_t ObjectPixelAtMouse(int objectIndex);

// ScreenClip's rectangle, kept for scripts; nothing draws by it.
Rect& ScreenClipRect();

void BindObjectQueryCommands();
void ResetObjectQueries();

}  // namespace emaki
