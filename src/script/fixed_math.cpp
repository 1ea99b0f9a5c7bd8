#include "script/fixed_math.h"

#include <array>
#include <cmath>

namespace emaki {
namespace {

// 4097 entries over a quarter turn; the angle step is pi/2 as a float and the
// products are formed in extended precision, as the table always was.
std::array<int32_t, 4097> BuildCosineTable() {
  std::array<int32_t, 4097> table{};
  const long double quarter = static_cast<long double>(1.5707963705062866f);
  for (int i = 0; i <= 4096; ++i)
    table[i] = static_cast<int32_t>(cosl(static_cast<long double>(i) * quarter / 4096.0L) * 65536.0L);
  return table;
}

const std::array<int32_t, 4097>& CosineTable() {
  static const std::array<int32_t, 4097> table = BuildCosineTable();
  return table;
}

}  // namespace

int32_t CosFixed(int32_t angle) {
  const auto& table = CosineTable();
  const uint32_t a = static_cast<uint32_t>(angle) & 0xFFFF;
  if (a < 0x4000) return table[a >> 2];
  if (a < 0x8000) return -table[4096 - ((a - 0x4000) >> 2)];
  if (a < 0xC000) return -table[(a - 0x8000) >> 2];
  return table[4096 - ((a - 0xC000) >> 2)];
}

int32_t SinFixed(int32_t angle) { return CosFixed(static_cast<int32_t>(static_cast<uint32_t>(angle) - 0x4000u)); }

}  // namespace emaki
