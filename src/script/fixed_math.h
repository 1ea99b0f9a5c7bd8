// Cosine and sine of 16-bit angles (65536 to a turn) in 16.16 fixed point,
// from a table built on first use.
#pragma once

#include <cstdint>

namespace emaki {

int32_t CosFixed(int32_t angle);
int32_t SinFixed(int32_t angle);

}  // namespace emaki
