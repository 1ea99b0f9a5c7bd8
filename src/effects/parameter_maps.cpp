/*
 * Fills a slot with entries whose index packs three bit fields, i above j above k. The field j
 * picks a direction, i times k the reach along it, and k alone the alpha byte.
 */
#include "effects/parameter_maps.h"

#include <algorithm>
#include <cmath>

#include "effects/wrap_math.h"

namespace emaki {
namespace {

// 2 pi in single precision, as the angle formula has it.
constexpr double kTurn = 6.2831855;

}  // namespace

int32_t BuildParameterMap(int32_t slot, int32_t a, int32_t b, int32_t c, int32_t d) {
  if (a < 0 || b < 0 || c < 0) return 0;
  // Past the limit only the size is recorded (cut where it no longer fits).
  const int64_t bits = std::min<int64_t>(int64_t{a} + b + c, 40);
  const uint64_t entries = uint64_t{1} << bits;
  uint8_t* block = TakeEffectSlot(slot, entries * kParameterEntryBytes);
  // Also guards the shifts below: a block exists only when a + b + c is small enough for the slot
  // limit.
  if (!block) return 1;
  const int64_t n = (int64_t{1} << c) - 1;
  // The last direction is a full turn and repeats the first: b = 2 gives about 0, 120, 240 and 360
  // degrees.
  const int64_t directions = (int64_t{1} << b) - 1;
  for (int64_t i = 0; i < (int64_t{1} << a); ++i) {
    for (int64_t j = 0; j < (int64_t{1} << b); ++j) {
      const double phi = directions == 0 ? 0.0 : static_cast<double>(j) * kTurn / static_cast<double>(directions);
      const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
      for (int64_t k = 0; k < (int64_t{1} << c); ++k) {
        uint8_t* entry = block + ((i << (b + c)) | (j << c) | k) * kParameterEntryBytes;
        // Falls from 255 at k = 0 to 0 at k = n. With c = 2, n is 3 and k = 1 gives 2040 / 3 / 3 =
        // 226.
        if (n != 0) entry[3] = static_cast<uint8_t>((255 * n * n - 255 * k * k) / n / n);
        if (directions == 0 || d == 0) continue;
        const double reach = static_cast<double>(i) * static_cast<double>(k);
        PutBlockWord(entry + 4, SaturatingTrunc(reach * cosPhi / d));
        PutBlockWord(entry + 6, SaturatingTrunc(reach * sinPhi / d));
      }
    }
  }
  return 1;
}

bool RunParameterMapOperation(int32_t operation, int32_t slot, const int32_t (&p)[4]) {
  if (operation == 0) BuildParameterMap(slot, p[0], p[1], p[2], p[3]);
  if (operation == 255) SlotRelease(slot);
  return operation == 0 || operation == 255;
}

}  // namespace emaki
