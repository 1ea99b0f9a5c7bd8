// Cosine and sine of 16-bit angles (65536 to a turn) in 16.16 fixed point,
// and the angle and length of a vector, from tables built on first use.
#pragma once

#include <cstdint>
#include <string_view>

namespace emaki {

int32_t CosFixed(int32_t angle);
int32_t SinFixed(int32_t angle);

// The 16-bit angle of (x, y) (0 along +x, 16384 along +y) and its length x
// 256; only the outputs given are computed. Large vectors are scaled down by
// powers of two and interpolated in unsigned 32-bit arithmetic, which wraps
// for components of 8192 and more (lengths) or 131072 and more (angles).
void AtanDistFixed(int32_t* outAngle, int32_t* outLength, int32_t x, int32_t y);

// The part after the last backslash, the whole text without one.
std::string_view BaseName(std::string_view path);

}  // namespace emaki
