// The Shift-JIS (code page 932) to Unicode table, made at build time from
// iconv (tools/cp932_table): a code is one byte, or a lead byte and any
// second byte; one that iconv does not make exactly one character of is '?'.
#pragma once

#include <cstdint>

#include "platform/text_encoding.h"

namespace emaki::platform {

inline constexpr int kCp932LeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

extern const char32_t kCp932SingleBytes[256];
// By lead (0x81 to 0x9F, then 0xE0 to 0xFC) and second byte.
extern const char32_t kCp932DoubleBytes[kCp932LeadCount * 256];

constexpr char32_t Cp932TableLookup(uint16_t code) {
  const uint8_t high = static_cast<uint8_t>(code >> 8);
  if (high == 0) return kCp932SingleBytes[code];
  if (!IsCp932LeadByte(high)) return U'?';
  const int lead = high <= 0x9F ? high - 0x81 : high - 0xE0 + (0x9F - 0x81 + 1);
  return kCp932DoubleBytes[lead * 256 + (code & 0xFF)];
}

}  // namespace emaki::platform
