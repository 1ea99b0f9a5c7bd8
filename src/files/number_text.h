// Whole numbers in the games' text tables, read as the C library's 32-bit
// strtoul reads them with base 0 (decimal, 0 octal, 0x hex): a value past
// 32 bits gives all bits set, a minus sign negates the unsigned value.
// Header only, so the small parser targets need no link dependency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace emaki {

inline int NumberDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Reads at *pos (no leading blanks skipped); false, *pos unchanged, when no
// digit is there.
inline bool ReadTextNumber32(std::string_view text, size_t* pos, uint32_t* out) {
  size_t i = *pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '0') {
    base = 8;
    if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && NumberDigitValue(text[i + 2]) < 16) {
      base = 16;
      i += 2;
    }
  }
  const size_t digits = i;
  uint64_t magnitude = 0;
  for (; i < text.size() && NumberDigitValue(text[i]) < base; ++i) {
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(NumberDigitValue(text[i]));
    if (magnitude > 0xFFFFFFFFull) magnitude = 0x100000000ull;  // "too large" without overflowing
  }
  if (i == digits) return false;
  *pos = i;
  if (magnitude > 0xFFFFFFFFull) {
    *out = 0xFFFFFFFFu;  // ULONG_MAX of 32 bits on overflow, sign or not
  } else {
    const auto u = static_cast<uint32_t>(magnitude);
    *out = negative ? 0u - u : u;
  }
  return true;
}

}  // namespace emaki
