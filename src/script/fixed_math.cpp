/*
 * Table-driven cosine, sine, vector angle and vector length, plus a helper for file names. Each
 * table is a function-local static, built by the first call that needs it and only read
 * afterwards. The cosine folds four quadrants onto one quarter-turn table; the angle is looked up
 * from the component magnitudes and then mirrored according to their signs.
 */
#include "script/fixed_math.h"

#include <array>
#include <cmath>
#include <vector>

namespace emaki {
namespace {

// 4097 entries over a quarter turn; the angle step is pi/2 as a float and the
// products are formed in extended precision, as the table always was.
std::array<int32_t, 4097> BuildCosineTable() {
  std::array<int32_t, 4097> table{};
  const long double quarter = static_cast<long double>(1.5707963705062866f);
  // The cast truncates toward zero, so entry 0 is 65536 and entry 4096 is 0.
  for (int i = 0; i <= 4096; ++i)
    table[i] = static_cast<int32_t>(cosl(static_cast<long double>(i) * quarter / 4096.0L) * 65536.0L);
  return table;
}

const std::array<int32_t, 4097>& CosineTable() {
  static const std::array<int32_t, 4097> table = BuildCosineTable();
  return table;
}

struct AngleLength {
  uint32_t angle;
  uint32_t length;
};
// One more than the 256 reduced values, because interpolation also reads the entry at bx + 1.
inline constexpr int kAtanSide = 257;

// [x][y] for 0 to 256; the angle factor is 32768 x 0.31830987732601135,
// slightly below 32768 / pi.
std::vector<AngleLength> BuildAtanTable() {
  std::vector<AngleLength> table(kAtanSide * kAtanSide);
  for (int x = 0; x < kAtanSide; ++x)
    for (int y = 0; y < kAtanSide; ++y) {
      // Adding 0.5 makes the truncating casts round: (0, 1) gives angle 16384, and (3, 4) gives
      // length 5 x 256 = 1280.
      const double angle = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 10430.37806021874 + 0.5;
      const double length = std::sqrt(static_cast<double>(x * x + y * y)) * 256.0 + 0.5;
      table[x * kAtanSide + y] = {static_cast<uint32_t>(angle), static_cast<uint32_t>(length)};
    }
  return table;
}

const AngleLength& AtanEntry(uint32_t x, uint32_t y) {
  static const std::vector<AngleLength> table = BuildAtanTable();
  return table[x * kAtanSide + y];
}

}  // namespace

int32_t CosFixed(int32_t angle) {
  const auto& table = CosineTable();
  // The mask wraps angles of any sign into one turn: -16384 becomes 0xC000.
  const uint32_t a = static_cast<uint32_t>(angle) & 0xFFFF;
  if (a < 0x4000) return table[a >> 2];
  // The second and fourth quadrants run backwards through the table: 0x6000 gives -table[2048].
  if (a < 0x8000) return -table[4096 - ((a - 0x4000) >> 2)];
  if (a < 0xC000) return -table[(a - 0x8000) >> 2];
  return table[4096 - ((a - 0xC000) >> 2)];
}

// Subtracts a quarter turn in unsigned arithmetic, so the lowest angles do not overflow.
int32_t SinFixed(int32_t angle) { return CosFixed(static_cast<int32_t>(static_cast<uint32_t>(angle) - 0x4000u)); }

void AtanDistFixed(int32_t* outAngle, int32_t* outLength, int32_t x, int32_t y) {
  // Negating as unsigned also works for INT32_MIN, giving 2147483648.
  const uint32_t ax = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const uint32_t ay = y < 0 ? 0u - static_cast<uint32_t>(y) : static_cast<uint32_t>(y);
  // The smallest shift that brings both components below 256: (1001, 300) needs s = 2, giving cell
  // (250, 75) with fx = 1 and fy = 0.
  uint32_t s = 0;
  while ((ax >> s) >= 256 || (ay >> s) >= 256) ++s;
  uint32_t angle = 0;
  uint32_t length = 0;
  const uint32_t bx = ax >> s;
  const uint32_t by = ay >> s;
  if (s == 0) {
    angle = AtanEntry(bx, by).angle;
    length = AtanEntry(bx, by).length;
  } else {
    const uint32_t e = 1u << s;
    const uint32_t fx = ax & (e - 1);
    const uint32_t fy = ay & (e - 1);
    const AngleLength& p00 = AtanEntry(bx, by);
    const AngleLength& p10 = AtanEntry(bx + 1, by);
    const AngleLength& p01 = AtanEntry(bx, by + 1);
    const AngleLength& p11 = AtanEntry(bx + 1, by + 1);
    auto blend = [&](uint32_t v00, uint32_t v10, uint32_t v01, uint32_t v11) {
      // Dividing twice by e avoids e * e, which is 0 in 32 bits from s = 16 on.
      return ((v00 * (e - fx) + v10 * fx) * (e - fy) + (v01 * (e - fx) + v11 * fx) * fy) / e / e;
    };
    if (outAngle) angle = blend(p00.angle, p10.angle, p01.angle, p11.angle);
    // Table lengths belong to the reduced vector, so they are scaled back up before blending.
    if (outLength) length = blend(p00.length << s, p10.length << s, p01.length << s, p11.length << s);
  }
  if (outAngle) {
    // For (-1, -1) the table gives 8192, the x mirror 24576 and the y mirror 40960.
    if (x < 0) angle = (32768u - angle) & 0xFFFF;
    if (y < 0) angle = (0u - angle) & 0xFFFF;
    *outAngle = static_cast<int32_t>(angle);
  }
  if (outLength) *outLength = static_cast<int32_t>(length);
}

// The result is a view into path and must not outlive its text. A trailing backslash gives an
// empty name.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace emaki
