// Displacement grids and raster tables: the commands, their generators
// against the formulas written out here, and their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effdata_fixture.h"
#include "effects/displacement_grids.h"
#include "effects/raster_tables.h"
#include "script/fixed_math.h"
#include "script/random.h"

namespace emaki::test {
namespace {

using Grids = EffectDataTest;
using RasterTables = EffectDataTest;

int16_t Word16(int slot, uint32_t offset) {
  const EffectSlotBlock b = EffectSlotData(slot);
  return static_cast<int16_t>(b.data[offset] | (b.data[offset + 1] << 8));
}

struct Pair {
  int dx, dy;
  bool operator==(const Pair&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pair& p) { return out << "(" << p.dx << ", " << p.dy << ")"; }

// Entry (c, r) of the grid in `slot`, located with its header.
Pair Entry(int slot, int c, int r) {
  const int columns = static_cast<uint16_t>(Word16(slot, 0));
  const uint32_t at = 4 + 4 * static_cast<uint32_t>(r * columns + c);
  return {Word16(slot, at), Word16(slot, at + 2)};
}

// The low 16 bits of a 32-bit result, as the grid stores it.
int Cut(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
// 32-bit product, wrapped.
int32_t M(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

TEST_F(Grids, AllocWritesTheHeaderAndZeroEntries) {
  RunScript("PDiv16Alloc 3, 5, 4");
  const EffectSlotBlock b = EffectSlotData(3);
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(b.size, 4u + 4u * 5 * 4);
  EXPECT_EQ(Word16(3, 0), 5);
  EXPECT_EQ(Word16(3, 2), 4);
  for (uint32_t i = 4; i < b.size; ++i) EXPECT_EQ(b.data[i], 0) << i;
  // Counts are cut to 16 bits in the header; the block keeps the full size.
  AllocDisplacementGrid(4, 65537, 1);
  EXPECT_EQ(Word16(4, 0), 1);
  EXPECT_EQ(EffectSlotData(4).size, 4u + 4u * 65537);
  // A negative count fails like an allocation without memory.
  RunScript("PDiv16Alloc 3, -2, 4");
  EXPECT_EQ(EffectSlotData(3).data, nullptr);
  EXPECT_NE(EffectSlotSize(3), 0u);
  RunScript("PDiv16Free 3\nPDiv16Free 4");
  EXPECT_EQ(EffectSlotData(4).data, nullptr);
}

TEST_F(Grids, SetStoresPolarAndPlainEntries) {
  RunScript(
      "PDiv16Alloc 2, 4, 3\n"
      "PDiv16Set 2, 0, 0, 16, 99, 99, 0, 10\n"       // polar: angle 0, radius 10
      "PDiv16Set 2, 1, 0, 16, 0, 0, 16384, 10\n"     // a quarter turn
      "PDiv16Set 2, 2, 0, 32, 3, 4, 0, 0\n"          // polar offset of (3, 4)
      "PDiv16Set 2, 3, 0, 32, 3, 4, 100, 2\n"        // plus an angle and a radius
      "PDiv16Set 2, 0, 1, 0, 70000, -70000, 0, 0\n"  // plain, cut to 16 bits
      "PDiv16Set 2, 1, 1, 5, -7, 8, 0, 0\n"          // any other mode is plain
      "PDiv16Set 2, 3, 2, 0, 1, 2, 0, 0\n"           // the last entry
      "PDiv16Set 2, 4, 0, 0, 1, 1, 0, 0\n"           // no column 4: refused
      "PDiv16Set 2, 0, 3, 0, 1, 1, 0, 0\n"           // no row 3
      "PDiv16Set 2, -1, 0, 0, 1, 1, 0, 0\n");
  EXPECT_EQ(Entry(2, 0, 0), (Pair{10, 0}));
  EXPECT_EQ(Entry(2, 1, 0), (Pair{0, 10}));
  // atan2(4, 3) x 10430.378 = 9672.3 and a radius of 5.
  const int32_t angle = 9672;
  EXPECT_EQ(Entry(2, 2, 0), (Pair{(CosFixed(angle) * 5) >> 16, (SinFixed(angle) * 5) >> 16}));
  EXPECT_EQ(Entry(2, 3, 0), (Pair{(CosFixed(angle + 100) * 7) >> 16, (SinFixed(angle + 100) * 7) >> 16}));
  EXPECT_EQ(Entry(2, 0, 1), (Pair{70000 - 65536, -70000 + 65536}));
  EXPECT_EQ(Entry(2, 1, 1), (Pair{-7, 8}));
  EXPECT_EQ(Entry(2, 3, 2), (Pair{1, 2}));
  EXPECT_EQ(EffectSlotData(2).size, 4u + 4 * 12);  // nothing written past the block
  EXPECT_EQ(Entry(2, 0, 2), (Pair{0, 0}));
}

TEST_F(Grids, GetReadsSignExtendedWordsIntoTheRegistersGiven) {
  RunScript(
      "PDiv16Alloc 6, 2, 2\n"
      "PDiv16Set 6, 1, 1, 0, -5, 40000, 0, 0\n"
      "@10 = 77\n@11 = 77\n@12 = 77\n"
      "PDiv16Get 6, 1, 1, 10, 11\n"
      "PDiv16Get 6, 1, 1, -1, 12\n"  // below 0: nothing stored
      "@20 = 77\n"
      "PDiv16Get 6, 2, 0, 20, 20\n"  // outside the grid: nothing stored
      "@21 = 77\n"
      "PalAlloc 7, 4\n"
      "PDiv16Get 7, 0, 0, 21, 21\n");  // a zeroed block: a grid of no columns
  EXPECT_EQ(Reg(10), -5);
  EXPECT_EQ(Reg(11), 40000 - 65536);
  EXPECT_EQ(Reg(12), 40000 - 65536);
  EXPECT_EQ(Reg(20), 77);
  EXPECT_EQ(Reg(21), 77);
}

// The slot does not say which family filled it: a palette whose first
// colour reads as a header of 3 columns and 2 rows is a grid of six entries,
// cut to the entries its 24 bytes hold (the last, (2, 1), lies past them).
TEST_F(Grids, CommandsReadABlockOfAnotherFamilyAsAGrid) {
  RunScript(
      "PalAlloc 1, 6\n"
      "PalSet 1, 0, 0x20003, 0, 0\n"
      "PDiv16Set 1, 1, 1, 0, 5, -6, 0, 0\n"
      "PDiv16Set 1, 2, 1, 0, 7, 7, 0, 0\n"  // past the block: refused
      "@20 = 77\n@21 = 77\n@22 = 77\n@23 = 77\n"
      "PDiv16Get 1, 1, 1, 20, 21\n"
      "PDiv16Get 1, 2, 1, 22, 23\n"
      "PDiv16Set 32, 0, 0, 0, 1, 1, 0, 0\n"
      "PDiv16Auto -1, 19, 0, 0, 0, 0, 0\n"
      "PDiv16Alloc 40, 2, 2\n");
  EXPECT_EQ(Words(1), (std::vector<uint32_t>{0x20003, 0, 0, 0, 0, 0xFFFA0005u}));
  EXPECT_EQ(Reg(20), 5);
  EXPECT_EQ(Reg(21), -6);
  EXPECT_EQ(Reg(22), 77);
  EXPECT_EQ(Reg(23), 77);
  // A generator fills every entry the block holds: mode 19 with radius 0
  // writes zeros over entries (0, 0) to (1, 1), the header stays.
  RunScript("PDiv16Auto 1, 19, 0, 0, 0, 0, 0");
  EXPECT_EQ(Words(1), (std::vector<uint32_t>{0x20003, 0, 0, 0, 0, 0}));
}

// Node (c, r) as the generators see it: offset from the centre, angle and
// whole-pixel distance.
struct Node {
  int32_t x, y, angle, rho;
};
Node NodeOf(int c, int r, int cx, int cy) {
  Node n{16 * c - cx, 16 * r - cy, 0, 0};
  int32_t length = 0;
  AtanDistFixed(&n.angle, &length, n.x, n.y);
  n.rho = length >> 8;
  return n;
}

void Auto(int slot, int mode, std::initializer_list<int32_t> values) {
  int32_t p[12] = {};
  int i = 0;
  for (int32_t v : values) p[i++] = v;
  FillDisplacementGrid(slot, mode, p);
}

TEST_F(Grids, WaveFollowsItsPhases) {
  AllocDisplacementGrid(0, 7, 5);
  const int32_t p5 = 1000, p6 = 9, p7 = 3000, p8 = -7000, p9 = 400, p10 = 12000;
  Auto(0, 0, {0, 0, p5, p6, p7, p8, p9, p10});
  for (int r = 0; r < 5; ++r) {
    const int32_t amplitude = M(CosFixed(p9 + r * p10) + 65536, p6) / 131072;
    for (int c = 0; c < 7; ++c) {
      const int32_t phi = p5 + r * p8 + c * p7;
      EXPECT_EQ(Entry(0, c, r), (Pair{Cut(M(CosFixed(phi), amplitude) >> 16), Cut(M(SinFixed(phi), amplitude) >> 16)}))
          << c << ", " << r;
    }
  }
}

TEST_F(Grids, ScatterDrawsTwoRandomsPerEntryInOrder) {
  AllocDisplacementGrid(0, 3, 2);
  SetRandomState(12345);
  Auto(0, 1, {0, 0, 0, 20});
  SetRandomState(12345);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      const auto t = static_cast<int32_t>(Random(65536));
      const auto u = static_cast<int32_t>(Random(16384));
      const int32_t radius = (CosFixed(u) * 20) >> 16;
      EXPECT_EQ(Entry(0, c, r), (Pair{(CosFixed(t) * radius) >> 16, (SinFixed(t) * radius) >> 16})) << c << r;
    }
  }
}

TEST_F(Grids, RippleFadesBetweenItsRadiiAndMovesAlongItsDirection) {
  struct Case {
    const char* why;
    int32_t p8, p9, p10;
  } const cases[] = {
      {"no fade, fixed direction", 0, 0, 3000},
      {"fade from 20 to 60", 20, 60, 3000},
      {"cut at 30 when the end is not past the start", 40, 30, 3000},
      {"along each node's own radius", 20, 60, -1},
  };
  for (const Case& k : cases) {
    AllocDisplacementGrid(0, 8, 6);
    const int32_t cx = 50, cy = 40, p5 = 2500, p6 = 12, p7 = 17;
    Auto(0, 16, {cx, cy, p5, p6, p7, k.p8, k.p9, k.p10});
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 8; ++c) {
        const Node n = NodeOf(c, r, cx, cy);
        int32_t m = p6;
        if (k.p8 > 0 && n.rho > k.p9) m = 0;
        if (k.p8 > 0 && k.p9 > k.p8 && n.rho > k.p8 && n.rho <= k.p9)
          m = (CosFixed(((n.rho - k.p8) << 14) / (k.p9 - k.p8)) * m) >> 16;
        const int32_t w = (CosFixed(((n.rho % p7) << 16) / p7 + p5) * m) >> 16;
        const int32_t dir = k.p10 >= 0 ? k.p10 : n.angle;
        EXPECT_EQ(Entry(0, c, r), (Pair{(CosFixed(dir) * w) >> 16, (SinFixed(dir) * w) >> 16}))
            << k.why << " at " << c << ", " << r;
      }
    }
  }
}

TEST_F(Grids, SwirlTurnsEachNodeAboutTheCentreAndBothModesAgree) {
  const int32_t cx = 40, cy = 30, p5 = 900, p6 = 50, p7 = 9000;
  AllocDisplacementGrid(0, 7, 5);
  Auto(0, 17, {cx, cy, p5, p6, p7});
  AllocDisplacementGrid(1, 7, 5);
  Auto(1, 18, {cx, cy, p5, p6, p7});
  EXPECT_EQ(Words(0), Words(1));
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) {
      const Node n = NodeOf(c, r, cx, cy);
      const int32_t twist = n.rho > p6 ? p7 : (CosFixed(((p6 - n.rho) << 14) / p6) * p7) >> 16;
      const int32_t phi = n.angle + twist + p5;
      EXPECT_EQ(Entry(0, c, r), (Pair{((CosFixed(phi) * n.rho) >> 16) - n.x, ((SinFixed(phi) * n.rho) >> 16) - n.y}))
          << c << ", " << r;
    }
  }
}

TEST_F(Grids, LensFillsOrTurnsByItsTwoRadii) {
  // R <= 0: zeros; R >= L with 2L <= R: every entry (-4096, -4096).
  AllocDisplacementGrid(0, 3, 2);
  SetGridEntry(0, 1, 1, 0, 5, 5, 0, 0);
  Auto(0, 19, {0, 0, 100, 0, 10});
  for (uint32_t w : Words(0)) EXPECT_TRUE(w == 0 || w == 0x00020003u);
  Auto(0, 19, {0, 0, 100, 40, 20});
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Entry(0, c, r), (Pair{-4096, -4096}));
  Auto(0, 19, {0, 0, 100, -5, 20});
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Entry(0, c, r), (Pair{0, 0}));

  const int32_t cx = 33, cy = 27, twist = 7000;
  // R < L: a linear twist inside R.
  AllocDisplacementGrid(1, 6, 5);
  Auto(1, 19, {cx, cy, twist, 45, 60});
  // R >= L with K = 2L - R above 0: moved radially and twisted.
  AllocDisplacementGrid(2, 6, 5);
  Auto(2, 19, {cx, cy, twist, 50, 35});
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 6; ++c) {
      const Node n = NodeOf(c, r, cx, cy);
      Pair inner{0, 0};
      if (n.rho < 45) {
        const int32_t phi = (n.angle - static_cast<int32_t>((int64_t{45} - n.rho) * twist / 45)) & 0xFFFF;
        inner = {((CosFixed(phi) * n.rho) >> 16) - n.x, ((SinFixed(phi) * n.rho) >> 16) - n.y};
      }
      EXPECT_EQ(Entry(1, c, r), inner) << c << ", " << r;
      Pair outer{0, 0};
      if (n.rho < 50) {
        const int32_t k = 2 * 35 - 50;
        const int32_t w = std::min(n.rho, 2 * k) * 35 / k;
        const int32_t phi = (n.angle - static_cast<int32_t>((int64_t{50} - w) * twist / 50)) & 0xFFFF;
        const int32_t reach = std::min(w, 2048);
        outer = {((CosFixed(phi) * reach) >> 16) - n.x, ((SinFixed(phi) * reach) >> 16) - n.y};
      }
      EXPECT_EQ(Entry(2, c, r), outer) << c << ", " << r;
    }
  }
}

TEST_F(Grids, BulgeMovesTowardTheCentre) {
  const int32_t cx = 20, cy = 20, p5 = 16384, p6 = 64, p7 = 6;
  AllocDisplacementGrid(0, 5, 4);
  Auto(0, 20, {cx, cy, p5, p6, p7});
  const int32_t s = -((SinFixed(p5) * p7) >> 8);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      const Node n = NodeOf(c, r, cx, cy);
      const int32_t m = M(SinFixed((n.rho << 15) / p6), s) >> 16;
      EXPECT_EQ(Entry(0, c, r), (Pair{Cut(M(CosFixed(n.angle), m) >> 24), Cut(M(SinFixed(n.angle), m) >> 24)}));
    }
  }
}

TEST_F(Grids, DivisionsByAZeroParameterLeaveTheGridAsItIs) {
  AllocDisplacementGrid(0, 4, 4);
  for (int c = 0; c < 4; ++c) SetGridEntry(0, c, 2, 0, c + 1, -c, 0, 0);
  const std::vector<uint32_t> before = Words(0);
  Auto(0, 16, {0, 0, 0, 10, 0});    // wavelength 0
  Auto(0, 17, {0, 0, 0, 0, 100});   // swirl radius 0
  Auto(0, 18, {0, 0, 0, -4, 100});  // and below
  Auto(0, 20, {0, 0, 100, 0, 5});   // bulge period 0
  Auto(0, 77, {1, 2, 3, 4, 5});     // no such mode
  EXPECT_EQ(Words(0), before);
}

TEST_F(Grids, TiltedPlaneMapsThroughItsPerspective) {
  AllocDisplacementGrid(0, 4, 3);
  // No rotation, the same distance, a horizontal scale of 2: the source
  // point of every node is at half its distance from the centre.
  Auto(0, 128, {0, 0, 0, 100, 0, 0, 0, 131072, 65536, 0, 0, 0});
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Entry(0, c, r), (Pair{-8 * c, 0})) << c << ", " << r;
  // A zero scale zeroes both denominators: the source point is (16384, 16384).
  Auto(0, 128, {0, 0, 0, 100, 0, 0, 0, 0, 65536, 0, 0, 0});
  EXPECT_EQ(Entry(0, 0, 0), (Pair{16384, 16384}));
  EXPECT_EQ(Entry(0, 3, 2), (Pair{16384 - 48, 16384 - 32}));
  // A viewer behind the plane throws the point out to the far side, and
  // the offset is clamped.
  Auto(0, 128, {0, 0, 0, -100, 0, 0, 0, 65536, 65536, 0, 0, 0});
  EXPECT_EQ(Entry(0, 0, 0), (Pair{-16384, -16384}));
  EXPECT_EQ(Entry(0, 2, 1), (Pair{-16384, -16384}));
  // Extreme parameters stay finite or saturate; nothing traps.
  Auto(0, 128, {INT32_MIN, INT32_MAX, 0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 1, 2, 3});
}

TEST_F(Grids, AutoTakesItsParametersFromTheCommand) {
  RunScript("PDiv16Alloc 9, 3, 3\nPDiv16Auto 9, 19, 0, 0, 0, 40, 20");
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Entry(9, c, r), (Pair{-4096, -4096}));
}

// Raster tables.

struct Line {
  int w0, w1, w2;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "(" << l.w0 << ", " << l.w1 << ", " << l.w2 << ")";
}
Line LineOf(int slot, int n) { return {Word16(slot, 6 * n), Word16(slot, 6 * n + 2), Word16(slot, 6 * n + 4)}; }

void Ops(int slot, int32_t operations, int32_t first, int32_t end, std::initializer_list<int32_t> values) {
  int32_t p[6] = {};
  int i = 0;
  for (int32_t v : values) p[i++] = v;
  ApplyRasterOperations(slot, operations, first, end, p);
}

TEST_F(RasterTables, AllocRenewsUnlessAskedToKeepATableOfTheSameSize) {
  RunScript(
      "RstExAlloc 4, 10\n"
      "@1 = 5\n@2 = -6\n@3 = 7\n"
      "RstExSet 4, 3, 1, 2, 3\n"
      "RstExAlloc 4, 10, 0\n");
  EXPECT_EQ(EffectSlotData(4).size, 60u);
  EXPECT_EQ(LineOf(4, 3), (Line{5, -6, 7}));
  RunScript("RstExAlloc 4, 10\n");  // renew defaults to 1
  EXPECT_EQ(LineOf(4, 3), (Line{0, 0, 0}));
  RunScript("RstExSet 4, 3, 1, 2, 3\nRstExAlloc 4, 11, 0");
  EXPECT_EQ(EffectSlotData(4).size, 66u);
  EXPECT_EQ(LineOf(4, 3), (Line{0, 0, 0}));
  // Any block of exactly that size is kept, whichever family filled it: a
  // palette of 60 bytes is ten lines, its first colour line 0's dx and dy.
  RunScript("PalAlloc 5, 15\nPalSet 5, 0, 0x11111111, 0, 0\nRstExAlloc 5, 10, 0");
  EXPECT_EQ(EffectSlotData(5).size, 60u);
  EXPECT_EQ(LineOf(5, 0), (Line{0x1111, 0x1111, 0}));
  RunScript("RstExFree 5\nRstExAlloc 6, 0");
  EXPECT_EQ(EffectSlotData(5).data, nullptr);
  EXPECT_EQ(EffectSlotData(6).data, nullptr);
}

TEST_F(RasterTables, SetTakesRegisterValuesAndGetStoresSignExtendedWords) {
  RunScript(
      "RstExAlloc 2, 4\n"
      "@100 = 70000\n@101 = -1\n@102 = 32768\n"
      "RstExSet 2, 1, 100, 101, 102\n"
      "RstExSet 2, 4, 100, 100, 100\n"  // no line 4
      "RstExSet 2, -1, 100, 100, 100\n"
      "@10 = 9\n@11 = 9\n@12 = 9\n"
      "RstExGet 2, 1, 10, -1, 12\n"
      "@20 = 9\n"
      "RstExGet 2, 4, 20, 20, 20\n");
  EXPECT_EQ(LineOf(2, 1), (Line{70000 - 65536, -1, -32768}));
  EXPECT_EQ(Reg(10), 70000 - 65536);
  EXPECT_EQ(Reg(11), 9);
  EXPECT_EQ(Reg(12), -32768);
  EXPECT_EQ(Reg(20), 9);
  for (int n : {0, 2, 3}) EXPECT_EQ(LineOf(2, n), (Line{0, 0, 0}));
}

TEST_F(RasterTables, OperationsByColumn) {
  AllocRasterTable(1, 12);
  for (int n = 0; n < 12; ++n) SetRasterLine(1, n, {n, 100 + n, -n});
  // 0xFF10: ramp column 0, clear column 1, column 2 alone.
  Ops(1, 0xFF10, 0, 10, {0, 100});
  for (int n = 0; n < 10; ++n) EXPECT_EQ(LineOf(1, n), (Line{n + 10 * n, 0, -n})) << n;
  EXPECT_EQ(LineOf(1, 10), (Line{10, 110, -10}));
  // The ramp from p5 toward p6: 0, 10, ... 90 over lines 0..9.
  AllocRasterTable(2, 10);
  RunScript("RstExAuto 2, 16, 0, 10, 0, 100");
  for (int n = 0; n < 10; ++n) EXPECT_EQ(LineOf(2, n).w0, 10 * n) << n;
  // No lines when end <= first.
  Ops(2, 16, 5, 5, {0, 100});
  Ops(2, 16, 7, 3, {0, 100});
  for (int n = 0; n < 10; ++n) EXPECT_EQ(LineOf(2, n).w0, 10 * n) << n;
}

TEST_F(RasterTables, WordsWrapAt16Bits) {
  RunScript("RstExAlloc 3, 2\n@1 = 32767\nRstExSet 3, 0, 1, 1, 1\nRstExAuto 3, 16, 0, 1, 1, 1");
  EXPECT_EQ(LineOf(3, 0).w0, -32768);
  EXPECT_EQ(LineOf(3, 0).w1, 32767);
}

TEST_F(RasterTables, WavesFollowTheirPhase) {
  const int32_t p5 = 300, p6 = 0x12345, p7 = 5000;
  AllocRasterTable(0, 20);
  Ops(0, 32 | (33 << 8) | (34 << 16), 2, 18, {p5, p6, p7});
  int32_t phase = p6 & 0xFFFF;
  for (int n = 0; n < 20; ++n) {
    if (n < 2 || n >= 18) {
      EXPECT_EQ(LineOf(0, n), (Line{0, 0, 0})) << n;
      continue;
    }
    const int square = phase < 0x8000 ? p5 : -p5;
    const int t = phase < 0x4000 ? phase : (phase < 0xC000 ? 0x8000 - phase : phase - 0x10000);
    const int sine = static_cast<int>(int64_t{SinFixed(phase)} * p5 / 65536);
    EXPECT_EQ(LineOf(0, n), (Line{square, t * p5 / 16384, sine})) << n;
    phase = (phase + p7) & 0xFFFF;
  }
  // A run that starts before the table: line n still has the phase of the
  // (n + 5)th line of the run.
  AllocRasterTable(1, 20);
  Ops(1, 34, -5, 18, {p5, p6, p7});
  for (int n = 0; n < 20; ++n) {
    const int32_t at = (p6 + (n + 5) * p7) & 0xFFFF;
    EXPECT_EQ(LineOf(1, n).w0, n < 18 ? static_cast<int>(int64_t{SinFixed(at)} * p5 / 65536) : 0) << n;
  }
}

TEST_F(RasterTables, NoiseShuffleAndBumpsDrawTheirRandomsInOrder) {
  AllocRasterTable(0, 16);
  for (int n = 0; n < 16; ++n) SetRasterLine(0, n, {n, n, 0});
  SetRandomState(777);
  Ops(0, 35 | (48 << 8) | (49 << 16), 2, 14, {5, 9, 4, 8, 3});
  SetRandomState(777);
  std::vector<int> noise(16), shuffled(16), bumps(16, 0);
  for (int n = 0; n < 16; ++n) noise[n] = shuffled[n] = n;
  for (int n = 2; n < 14; ++n) noise[n] += static_cast<int>(Random(11)) - 5;
  for (int n = 2; n < 14; ++n) std::swap(shuffled[n], shuffled[2 + Random(12)]);
  for (int i = 0; i < 3; ++i) {
    const int centre = 2 + static_cast<int>(Random(12));
    const int amplitude = 5 + static_cast<int>(Random(4));
    const int width = 4 + static_cast<int>(Random(4));
    const int h = width / 2;
    for (int l = centre - h; l < centre + h && l < 14; ++l) {
      if (l >= 2)
        bumps[l] += static_cast<int>(int64_t{SinFixed(((l - (centre - h)) << 16) / width)} * amplitude / 65536);
    }
  }
  for (int n = 0; n < 16; ++n) EXPECT_EQ(LineOf(0, n), (Line{noise[n], shuffled[n], bumps[n]})) << n;
}

TEST_F(RasterTables, ScaleAndClear) {
  AllocRasterTable(0, 3);
  for (int n = 0; n < 3; ++n) SetRasterLine(0, n, {1000, -1000, 77});
  Ops(0, 50 | (50 << 8) | (255 << 16), 0, 3, {0x18000});
  for (int n = 0; n < 3; ++n) EXPECT_EQ(LineOf(0, n), (Line{1500, -1500, 0}));
}

TEST_F(RasterTables, RunsOutsideTheTableAndZeroWidthsTouchNothingOutside) {
  AllocRasterTable(0, 4);
  Ops(0, 16 | (32 << 8) | (35 << 16), -100, 100, {3, 3, 100});
  Ops(0, 48, INT32_MIN, INT32_MAX, {});
  // Bumps whose widths are all 0 are skipped.
  Ops(0, 49, 0, 4, {10, 20, 0, 0, 5});
  Ops(0, 16, 2, 100000, {1, 1});
  EXPECT_EQ(EffectSlotData(0).size, 24u);
  // A block of another family is read as a table of whole lines: a 2 x 2
  // grid's 20 bytes are three lines, cleared, and its last two bytes stay.
  AllocDisplacementGrid(1, 2, 2);
  std::fill(EffectSlotData(1).data + 4, EffectSlotData(1).data + 20, 0xAB);
  Ops(1, 0xFFFFFF, 0, 100, {});
  EXPECT_EQ(Words(1), (std::vector<uint32_t>{0, 0, 0, 0, 0xABAB0000u}));
}

}  // namespace
}  // namespace emaki::test
