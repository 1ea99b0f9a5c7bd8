// Parameter maps in effect data slots: 2^(a + b + c) entries of an alpha
// byte and a (dx, dy) displacement laid out on circles, indexed by the
// displacement effect with quantised colours of a map picture.
#pragma once

#include <cstdint>

#include "effects/effect_blocks.h"

namespace emaki {

// Most index bits a map may have: 2^23 entries of 8 bytes fill the slot's
// size limit.
inline constexpr int32_t kMaxParameterMapBits = 23;

// Takes the slot for 2^(a + b + c) entries and fills them. Returns 1; 0 when
// refused (a, b or c below 0, or more index bits than a slot holds), with
// the slot as it was. With c or b of 0 or d of 0 the divisions by them are
// skipped and the values they give stay 0.
int32_t BuildParameterMap(int32_t slot, int32_t a, int32_t b, int32_t c, int32_t d);

// PrmMapCtrl: 0 builds, 255 releases the slot, any other does nothing.
void RunParameterMapOperation(int32_t operation, int32_t slot, const int32_t (&p)[4]);

}  // namespace emaki
