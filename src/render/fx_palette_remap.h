// Extended-draw effect 19: every source pixel replaced by a palette colour
// whose index is a bit field of the pixel, weighted onto the destination by
// the weights the composition prepared.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kPaletteRemapEntry = kFirstEffectEntry + 19;

// The palette index of a source pixel: ((pixel & mask) >> shift) + base in
// 32-bit words, then kept inside 0..usable - 1. A shift outside 0..31
// leaves no bits.
int32_t RemapIndex(uint32_t pixel, uint32_t mask, int32_t shift, int32_t base, int32_t usable);

// P1 the palette's effect data slot, P2 the usable entries, P3 the mask, P4
// the shift, P5 the base index. Entries past the palette are never read: P2
// counts at most the palette's colours, and with none nothing is drawn.
// A palette colour equal to the key leaves the destination. Returns 1; 0
// for an empty surface slot.
int FxPaletteRemap(const BlitArgs& args);

}  // namespace emaki
