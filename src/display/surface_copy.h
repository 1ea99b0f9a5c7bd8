// Plain surface copies. They draw through renderer entries 0 and 1, so they
// live above the renderer, not in the surface table.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

// Copies `sourceRect` to `destRect`'s top-left at the source's size, through
// entry 0 (key kNoColourKey) or 1 (pixels equal to the key are skipped).
// Pages are resolved; nothing happens when either rectangle clips away
// against its surface.
void CopySurfaceRect(int source, const Rect& sourceRect, int dest, const Rect& destRect, uint32_t colourKey);
// The same copy without clip rectangles; the renderer still keeps it inside
// both surfaces.
void CopySurfaceRaw(int source, const Rect& sourceRect, int dest, const Rect& destRect, uint32_t colourKey);

}  // namespace emaki
