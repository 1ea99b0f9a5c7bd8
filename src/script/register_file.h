// The register file: 5000 global 32-bit registers holding integers, float
// bits or Shift-JIS text stored in place, four bytes a register. The low
// registers double as system registers the engine reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace emaki {

inline constexpr int kRegisterCount = 5000;

inline bool IsRegisterNumber(int32_t n) { return n >= 0 && n < kRegisterCount; }

// Register n, 0 for a number outside the file.
int32_t GetRegister(int32_t n);
// Stores nothing for a number outside the file.
void SetRegister(int32_t n, int32_t value);
// All 5000 registers, for snapshots and tests.
std::span<int32_t, kRegisterCount> Registers();

// The text stored from register n on; it always ends within the file.
// nullptr for a number outside the file.
const char* RegisterText(int32_t n);
// The text store: at most m * 4 - 1 bytes of the text from register n on and
// a zero, with a lead byte left alone before the cut dropped too; never
// past register 4999. Nothing for m of 0 or less or n outside the file.
void StoreRegisterText(int32_t n, int32_t m, std::string_view text);
// Raw bytes from register n on, at most `maxBytes`, never past the file.
void StoreRegisterBytes(int32_t n, std::span<const uint8_t> bytes, size_t maxBytes);

// Every register 0, for tests.
void ResetRegisterFile();

}  // namespace emaki
