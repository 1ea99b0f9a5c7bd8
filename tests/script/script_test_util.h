// Instruction lists written the way the tests expect them, printed readably.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "script/instruction.h"

namespace emaki::test {

struct Ins {
  int flags;
  int count;
  int index;  // row, or the tag as an unsigned 16-bit number
  int32_t value;
  bool operator==(const Ins&) const = default;
};

inline void PrintTo(const Ins& i, std::ostream* os) {
  *os << "{" << i.flags << ", " << i.count << ", 0x" << std::hex << i.index << std::dec << ", " << i.value << "}";
}

inline Ins Int(int32_t v) { return {0, 0, 0x8000, v}; }
inline Ins Str(int32_t poolOffset) { return {1, 0, 0x8002, poolOffset}; }
inline Ins Reg(int32_t n) { return {0, 0, 0x8010, n}; }
inline Ins Local(int32_t n) { return {0, 0, 0x8110, n}; }
inline Ins Cmd(int row, int count, int32_t line = 0) { return {8, count, row, line}; }

inline std::vector<Ins> Simplify(const std::vector<Instruction>& code) {
  std::vector<Ins> out;
  for (const Instruction& in : code) out.push_back({in.flags, in.count, static_cast<uint16_t>(in.index), in.value});
  return out;
}

}  // namespace emaki::test
