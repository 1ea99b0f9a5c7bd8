// The integer rules the slot generators follow: 32-bit products and shifts
// wrap as the game's words do, and a division never traps (the callers skip
// divisions by 0 themselves; INT32_MIN / -1 wraps).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace emaki {

constexpr int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
constexpr int32_t Mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Left shift of the 32-bit word; amounts of 32 or more give 0.
constexpr int32_t Shl32(int32_t a, int shift) {
  return shift >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << shift);
}
// Only for b != 0.
constexpr int32_t Div32(int32_t a, int32_t b) { return b == -1 ? Sub32(0, a) : a / b; }
constexpr int32_t Mod32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
// Only for b != 0; the quotient's low 32 bits.
constexpr int32_t Div64(int64_t a, int64_t b) {
  return b == -1 ? Wrap32(static_cast<int64_t>(0 - static_cast<uint64_t>(a))) : Wrap32(a / b);
}

// Truncation toward zero of a double into 32 bits: out-of-range values
// saturate, NaN gives 0.
inline int32_t SaturatingTrunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace emaki
