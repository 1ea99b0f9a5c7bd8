// Extended-draw effect 20: the object's area covered by a grid of cells,
// each filled with one colour picked at random among samples of a picture
// (the object's own or the destination as it stands).
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kMosaicEntry = kFirstEffectEntry + 20;
// Room of the candidate list: samples past it are not taken.
inline constexpr int kMosaicMaxSamples = 256;

// Offset of the cell grid from the source rectangle's corner for phase
// `phase` and cell size `size` (above 0).
int32_t MosaicGridOffset(int32_t phase, int32_t size);

// P0 the sample surface, P1 and P2 the grid's phase, P3 and P4 the cell
// size, P5 whether cells centred outside the source rectangle are drawn, P6
// the colour never picked, P7 and P8 the window's offset, P9 and P10 its
// size, P11 and P12 its steps. A cell size or step of 0 or less draws
// nothing, as does an empty sample slot. A window visits at most 256
// sample points. Returns 1; 0 for an empty destination slot.
int FxMosaic(const BlitArgs& args);

}  // namespace emaki
