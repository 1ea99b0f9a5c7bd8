// Parameter maps in effect data slots: 2^(a + b + c) entries of an alpha
// byte and a (dx, dy) displacement laid out on circles, indexed by the
// displacement effect with quantised colours of a map picture.
#pragma once

#include <cstdint>

#include "effects/effect_blocks.h"

namespace emaki {

// Takes the slot for 2^(a + b + c) entries and fills them; the largest map
// the displacement effect indexes, 8 bits of each channel, fills the slot's
// size limit. Returns 1, also when the block is too large to be made: the slot is then taken like any
// failed allocation (old block freed, no new one). 0 when a, b or c is below
// 0, with the slot as it was. With c or b of 0 or d of 0 the divisions by
// them are skipped and the values they give stay 0.
int32_t BuildParameterMap(int32_t slot, int32_t a, int32_t b, int32_t c, int32_t d);

// PrmMapCtrl: 0 builds, 255 releases the slot, any other does nothing and
// gives false.
bool RunParameterMapOperation(int32_t operation, int32_t slot, const int32_t (&p)[4]);

}  // namespace emaki
