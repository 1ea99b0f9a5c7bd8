// Extended-draw effect 18: each source pixel moved by its own displacement
// and faded by its own alpha, both taken from a parameter map entry that a
// map picture's colour at the same place selects.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kDisplaceEntry = kFirstEffectEntry + 18;
// Each channel gives at most its eight bits to the index.
inline constexpr int32_t kDisplaceMaxChannelBits = 8;

// The quantisation of one map colour: the offsets added with saturation,
// then the high bits of blue, green and red, blue lowest.
struct DisplaceIndexer {
  int32_t blueBits, greenBits, redBits;
  int32_t blueOffset, greenOffset, redOffset;  // signed 16-bit
  uint32_t Index(uint32_t mapPixel) const;
};
// From P2..P7; false when a bit count lies outside 0..8.
bool MakeDisplaceIndexer(const int32_t* p, DisplaceIndexer& out);

// P0 the map surface, P1 the parameter map's effect data slot, P2..P4 the
// bits of blue, green and red, P5..P7 offsets to them. The source rectangle
// is kept inside the source and the map surface, a map index past the
// parameter map draws nothing for that pixel, and bit counts outside 0..8
// draw nothing. 1; 0 for an empty source, destination or map slot.
int FxDisplace(const BlitArgs& args);

}  // namespace emaki
