// The area a mask effect draws: the source rectangle at its own size, clipped
// like the unscaled blitter, then kept inside the source, the destination and
// the mask surface. Mask pixels outside the mask surface count as not drawn.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

struct MaskedArea {
  SurfaceRecord* source;
  SurfaceRecord* dest;
  SurfaceRecord* mask;
  Rect sourceRect;  // clipped; the same size as destRect
  Rect destRect;
  int32_t maskLeft;  // mask pixel of sourceRect's top-left corner
  int32_t maskTop;
};

// Returns -1 with `area` filled when there is something to draw, else the
// renderer's result: 1 when clipping left nothing, 0 for an empty source,
// destination or mask slot. Source pixel (x, y) meets mask pixel
// (x + maskDx, y + maskDy). A mask number outside the surface table counts
// as an empty slot.
int PrepareMaskedArea(const BlitArgs& args, int64_t maskDx, int64_t maskDy, MaskedArea& area);

// The SSE2 loops, unless the scalar reference is asked for or the source or
// the mask shares memory with the destination: then the reference's pixel
// order decides what is read.
bool UseFastEffectLoops(const MaskedArea& area);

}  // namespace emaki
