// Axis maps and parameter maps: the pixel fields, the table shapes and the
// parameter entries against the formulas written out here.
#include <gtest/gtest.h>

#include <cmath>

#include "effdata_fixture.h"
#include "effects/axis_maps.h"
#include "effects/parameter_maps.h"
#include "script/fixed_math.h"

namespace emaki::test {
namespace {

using AxisMaps = EffectDataTest;
using ParameterMaps = EffectDataTest;

int16_t Word16(int slot, uint64_t offset) {
  const EffectSlotBlock b = EffectSlotData(slot);
  return static_cast<int16_t>(b.data[offset] | (b.data[offset + 1] << 8));
}
uint32_t Word32(int slot, uint64_t offset) {
  const EffectSlotBlock b = EffectSlotData(slot);
  return b.data[offset] | (b.data[offset + 1] << 8) | (b.data[offset + 2] << 16) |
         (static_cast<uint32_t>(b.data[offset + 3]) << 24);
}

struct Pair {
  int w0, w1;
  bool operator==(const Pair&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pair& p) { return out << "(" << p.w0 << ", " << p.w1 << ")"; }

// Header words, then pixels from byte 20, the radius table, the angle table.
Pair PixelPair(int slot, int x, int y) {
  const int width = Word16(slot, 0);
  const uint64_t at = 20 + 4 * static_cast<uint64_t>(y * width + x);
  return {Word16(slot, at), Word16(slot, at + 2)};
}
Pair TablePair(int slot, bool angle, int i) {
  const int width = Word16(slot, 0), height = Word16(slot, 2), nr = Word16(slot, 4);
  const uint64_t at = 20 + 4 * static_cast<uint64_t>(width * height + (angle ? nr : 0) + i);
  return {Word16(slot, at), Word16(slot, at + 2)};
}

int AngleOf(int x, int y) {
  return static_cast<int>(static_cast<int64_t>(std::atan2(y, x) * 32768 * 0.31830987732601135)) & 0xFFFF;
}

TEST_F(AxisMaps, PolarMapOfThreeByThree) {
  RunScript("AxisMapCtrl 0, 4, 3, 3, 2, 4");
  const EffectSlotBlock b = EffectSlotData(4);
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(b.size, 20u + 4 * (9 + 2 + 4));
  // The header keeps offsets into the block, not addresses.
  EXPECT_EQ(Word32(4, 8), 20u);
  EXPECT_EQ(Word32(4, 12), 20u + 36);
  EXPECT_EQ(Word32(4, 16), 20u + 36 + 8);
  EXPECT_EQ(PixelPair(4, 1, 1), (Pair{0, 0}));
  for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) EXPECT_EQ(PixelPair(4, x, y).w0, 1) << x << y;
  EXPECT_EQ(PixelPair(4, 0, 1).w1, 1);  // angle 32767, times 4, >> 16
  EXPECT_EQ(PixelPair(4, 1, 2).w1, 0);  // 16383: just short of a quarter turn
  for (int i = 0; i < 2; ++i) EXPECT_EQ(TablePair(4, false, i), (Pair{0, 0}));
}

TEST_F(AxisMaps, PixelFieldsOfTheThreeBuilders) {
  const int w = 9, h = 7, nr = 5, na = 40;
  BuildAxisMap(1, AxisField::kPolar, w, h, nr, na);
  BuildAxisMap(2, AxisField::kRotation, w, h, nr, na);
  BuildAxisMap(3, AxisField::kLens, w, h, nr, na);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int cx = x - w / 2, cy = y - h / 2;
      const int r = static_cast<int>(std::sqrt(cx * cx + cy * cy));
      const int a = AngleOf(cx, cy);
      EXPECT_EQ(PixelPair(1, x, y), (Pair{std::min(r, nr - 1), (a * na) >> 16})) << x << ", " << y;
      const int t = (y << 16) / h;
      EXPECT_EQ(PixelPair(2, x, y), (Pair{nr / 2 + ((x * CosFixed(t)) >> 16), na / 2 + ((x * SinFixed(t)) >> 16)}));
      const int q = static_cast<int>(int64_t{na} * 80000 / (int64_t{r} * na + 80000));
      EXPECT_EQ(PixelPair(3, x, y), (Pair{(a * nr) >> 16, std::min(q, nr - 1)})) << x << ", " << y;
    }
    EXPECT_EQ(PixelPair(2, 0, y), (Pair{nr / 2, na / 2}));
  }
}

TEST_F(AxisMaps, SizesTheHeaderCannotHoldAreRefused) {
  RunScript("PalAlloc 6, 2\nPalSet 6, 1, 0x55, 0, 0");
  for (const char* op : {"AxisMapCtrl 0, 6, 32768, 1, 1, 1", "AxisMapCtrl 1, 6, -1, 1, 1, 1",
                         "AxisMapCtrl 16, 6, 1, 1, -3, 1", "AxisMapCtrl 0, 33, 2, 2, 2, 2"}) {
    RunScript(op);
    EXPECT_EQ(EffectSlotData(6).size, 8u) << op;
    EXPECT_EQ(Words(6)[1], 0x55u) << op;
  }
}

TEST_F(AxisMaps, FillsAndRamps) {
  RunScript(
      "AxisMapCtrl 0, 2, 2, 2, 6, 3\n"
      "AxisMapCtrl 256, 2, 7\n"
      "AxisMapCtrl 257, 2, 9\n"
      "AxisMapCtrl 258, 2, -4\n"
      "AxisMapCtrl 275, 2, 2, 10, 4, 30\n");  // a ramp of the angle table's word 1
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TablePair(2, false, i), (Pair{7, 9})) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TablePair(2, true, i).w0, -4) << i;
  // 10 10 10 20 30 30 over six entries of the radius table.
  RunScript("AxisMapCtrl 272, 2, 2, 10, 4, 30");
  const int want[] = {10, 10, 10, 20, 30, 30};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TablePair(2, false, i), (Pair{want[i], 9})) << i;
  // Three entries: 10 below index 2, then 10 at it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TablePair(2, true, i).w1, 10) << i;
  // p3 = p5: the entry at that index would divide by zero and keeps its value.
  RunScript("AxisMapCtrl 272, 2, 3, 1, 3, 2");
  const int flat[] = {1, 1, 1, 20, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TablePair(2, false, i).w0, flat[i]) << i;
  // The pixel field is never touched by the table operations.
  EXPECT_EQ(PixelPair(2, 1, 1), (Pair{0, 0}));
}

TEST_F(AxisMaps, SinesAndDecayingSines) {
  const int count = 12;
  BuildAxisMap(0, AxisField::kPolar, 1, 1, count, count);
  const int32_t p[4] = {1000, 3, 5000, 8};
  RunAxisMapOperation(288, 0, p);  // radius table word 0: sine
  RunAxisMapOperation(307, 0, p);  // angle table word 1: decaying sine
  for (int i = 0; i < count; ++i) {
    const int32_t phase = ((i << 16) * 3) / count + 5000;
    const int sine = static_cast<int16_t>((SinFixed(phase) * 1000) >> 16);
    EXPECT_EQ(TablePair(0, false, i), (Pair{sine, 0})) << i;
    const int amplitude = i < 8 ? (8 - i) * 1000 / 8 : 0;
    EXPECT_EQ(TablePair(0, true, i), (Pair{0, (SinFixed(phase) * amplitude) >> 16})) << i;
  }
  // A decaying sine with p6 of 0 or less gives zeros.
  const int32_t q[4] = {1000, 3, 5000, 0};
  RunAxisMapOperation(304, 0, q);
  for (int i = 0; i < count; ++i) EXPECT_EQ(TablePair(0, false, i).w0, 0) << i;
}

TEST_F(AxisMaps, TableOperationsNeedAnAxisMap) {
  RunScript("PalAlloc 3, 4\nPalSet 3, 0, 0x010203, 0, 0\nAxisMapCtrl 256, 3, 7\nAxisMapCtrl 273, 3, 0, 1, 2, 3");
  EXPECT_EQ(Words(3), (std::vector<uint32_t>{0x010203, 0, 0, 0}));
  // Empty tables are left alone; unknown operations do nothing.
  RunScript("AxisMapCtrl 0, 4, 2, 2, 0, 0\nAxisMapCtrl 256, 4, 7\nAxisMapCtrl 260, 4, 1\nAxisMapCtrl 999, 4, 1");
  EXPECT_EQ(EffectSlotData(4).size, 36u);
}

// The entry formulas in double precision, with the two integer divisions.
struct ParameterEntry {
  int alpha, dx, dy;
  bool operator==(const ParameterEntry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ParameterEntry& e) {
  return out << "alpha " << e.alpha << " (" << e.dx << ", " << e.dy << ")";
}
ParameterEntry EntryOf(int slot, int index) {
  const EffectSlotBlock b = EffectSlotData(slot);
  const uint8_t* e = b.data + 8 * index;
  EXPECT_EQ(e[0] | e[1] | e[2], 0);
  return {e[3], static_cast<int16_t>(e[4] | (e[5] << 8)), static_cast<int16_t>(e[6] | (e[7] << 8))};
}

TEST_F(ParameterMaps, OneBitEachMakesEightEntries) {
  RunScript("PrmMapCtrl 0, 5, 1, 1, 1, 1");
  const EffectSlotBlock b = EffectSlotData(5);
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(b.size, 64u);
  for (int index : {0, 2, 4, 6}) EXPECT_EQ(EntryOf(5, index), (ParameterEntry{255, 0, 0})) << index;  // k = 0
  EXPECT_EQ(EntryOf(5, 5), (ParameterEntry{0, 1, 0}));                                                // (1, 0, 1)
  EXPECT_EQ(EntryOf(5, 7), (ParameterEntry{0, 0, 0}));  // (1, 1, 1): just past a full turn
  EXPECT_EQ(EntryOf(5, 1), (ParameterEntry{0, 0, 0}));
}

TEST_F(ParameterMaps, EntriesFollowTheFormulas) {
  const int a = 2, bb = 3, c = 2, d = 3;
  ASSERT_EQ(BuildParameterMap(1, a, bb, c, d), 1);
  ASSERT_EQ(EffectSlotData(1).size, 8u << (a + bb + c));
  const int n = (1 << c) - 1;
  for (int i = 0; i < (1 << a); ++i) {
    for (int j = 0; j < (1 << bb); ++j) {
      for (int k = 0; k < (1 << c); ++k) {
        const double phi = j * 6.2831855 / ((1 << bb) - 1);
        const ParameterEntry want{((255 * n * n - 255 * k * k) / n) / n,
                                  static_cast<int>(std::trunc(i * k * std::cos(phi) / d)),
                                  static_cast<int>(std::trunc(i * k * std::sin(phi) / d))};
        EXPECT_EQ(EntryOf(1, (i << (bb + c)) | (j << c) | k), want) << i << " " << j << " " << k;
      }
    }
  }
}

TEST_F(ParameterMaps, ZeroDivisorsAndOversizedMaps) {
  // c = 0: no alpha; d = 0 and b = 0: no displacement.
  ASSERT_EQ(BuildParameterMap(1, 2, 1, 0, 1), 1);
  for (int e = 0; e < 8; ++e) EXPECT_EQ(EntryOf(1, e).alpha, 0);
  ASSERT_EQ(BuildParameterMap(2, 2, 2, 2, 0), 1);
  for (int e = 0; e < 64; ++e) EXPECT_EQ(EntryOf(2, e).dx | EntryOf(2, e).dy, 0);
  ASSERT_EQ(BuildParameterMap(3, 2, 0, 2, 1), 1);
  for (int e = 0; e < 16; ++e) EXPECT_EQ(EntryOf(3, e).dx | EntryOf(3, e).dy, 0);
  // Negative index bits are refused and leave the slot.
  for (auto [a, b, c] : {std::tuple{-1, 1, 1}, {0, 0, -32}}) {
    EXPECT_EQ(BuildParameterMap(1, a, b, c, 1), 0);
    EXPECT_EQ(EffectSlotData(1).size, 64u);
  }
  // A map too large to be made takes the slot like a failed allocation: the
  // old block is gone, the size is recorded, no block is left.
  for (auto [a, b, c, size] : {std::tuple{20, 3, 2, uint64_t{8} << 25}, {1, 40, 1, uint64_t{0xFFFFFFFF}}}) {
    ASSERT_EQ(BuildParameterMap(1, 1, 1, 1, 1), 1);
    EXPECT_EQ(BuildParameterMap(1, a, b, c, 1), 1);
    EXPECT_EQ(EffectSlotData(1).data, nullptr);
    EXPECT_EQ(EffectSlotSize(1), size);
  }
}

// Eight bits of each channel are the most the displacement effect indexes:
// that map, 2^24 entries, is made.
TEST_F(ParameterMaps, TheLargestMapTheEffectIndexesIsMade) {
  ASSERT_EQ(BuildParameterMap(2, 8, 8, 8, 1), 1);
  const EffectSlotBlock b = EffectSlotData(2);
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(b.size, 8u << 24);
  // (i, j, k) = (1, 0, 1): alpha ((255 * 255 * 255 - 255) / 255) / 255 = 254,
  // displacement (1, 0); (0, 0, 0) is opaque and still.
  EXPECT_EQ(EntryOf(2, (1 << 16) | 1), (ParameterEntry{254, 1, 0}));
  EXPECT_EQ(EntryOf(2, 0), (ParameterEntry{255, 0, 0}));
  EXPECT_EQ(EntryOf(2, (1 << 24) - 1).alpha, 0);
}

TEST_F(ParameterMaps, OperationTwoFiftyFiveReleases) {
  RunScript("PrmMapCtrl 255, 9");  // an empty slot: nothing
  EXPECT_EQ(EffectSlotData(9).data, nullptr);
  RunScript("PrmMapCtrl 0, 9, 1, 1, 1, 1\nPrmMapCtrl 7, 9, 0, 0, 0, 0");
  EXPECT_EQ(EffectSlotData(9).size, 64u);
  RunScript("PrmMapCtrl 255, 9");
  EXPECT_EQ(EffectSlotSize(9), 0u);
  // Any kind is released.
  RunScript("RstExAlloc 9, 3\nPrmMapCtrl 255, 9");
  EXPECT_EQ(EffectSlotSize(9), 0u);
}

}  // namespace
}  // namespace emaki::test
