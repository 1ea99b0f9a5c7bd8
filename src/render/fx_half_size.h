// Extended-draw effect 17: the source rectangle drawn at half its width and
// height, each destination pixel the average of a 2 x 2 block. Smoothed
// message text is laid out at double size and reduced by this effect.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

// Nonzero while message text is drawn at single size. The text code owns the
// setting and writes it here, so the renderer needs nothing from above.
int32_t& TextSmoothingOff();

// The average of one 2 x 2 block over `dest`: kept pixels count with alpha
// 255; each pixel equal to `colourKey` lets the destination through by a
// quarter, all four leave it unchanged.
uint32_t HalfSizePixel(uint32_t dest, const uint32_t block[4], uint32_t colourKey);

// What a source area halves to is kept for as long as the source's pixels
// stay as they were. Off, every draw halves its blocks afresh (the
// reference the kept plans must match). Either call forgets every plan.
void SetHalfSizePlansEnabled(bool enabled);
void ForgetHalfSizePlans();

// 1, or BlitUnscaled's result for the top-left quarter while
// TextSmoothingOff is set.
int FxHalfSize(const BlitArgs& args);

}  // namespace emaki
