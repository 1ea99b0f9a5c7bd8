/*
 * Exercises the two tables of the global save, 3200 flags packed into words and 400 values,
 * through direct calls and through script statements given to Run. A setter changes memory at
 * once, and a real change also writes the save when GlobalSaveEnabled is 1; GlobalSaveWriteCount
 * tells how often that happened. Tests that count writes therefore enable saving first, and loops
 * call ResetGlobalSave so that each case starts from zero.
 */
#include "services/global_save.h"

#include <string>

#include "globals_fixture.h"

namespace emaki {
namespace {

using test::GlobalsTest;

class GlobalFlagsAndValues : public GlobalsTest {};

// Flag i is bit (i AND 31) of word i / 32.
TEST_F(GlobalFlagsAndValues, FlagsAreBitsOfHundredWords) {
  struct Case {
    int flag;
    int word;
    uint32_t bit;
  };
  // Flag 33 is in word 33 / 32 = 1 at bit 33 AND 31 = 1, hence 0x2. Flag 3199 is the last one, the
  // top bit of word 99.
  const Case cases[] = {{0, 0, 0x1}, {31, 0, 0x80000000}, {33, 1, 0x2}, {3199, 99, 0x80000000}};
  for (const Case& c : cases) {
    ResetGlobalSave();
    SetGlobalFlag(c.flag);
    EXPECT_EQ(GlobalFlagWords()[static_cast<size_t>(c.word)], c.bit) << c.flag;
    EXPECT_EQ(TestGlobalFlag(c.flag), 1);
    ClearGlobalFlag(c.flag);
    EXPECT_EQ(GlobalFlagWords()[static_cast<size_t>(c.word)], 0u) << c.flag;
  }
}

TEST_F(GlobalFlagsAndValues, NumbersOutsideTheTablesReadZeroAndChangeNothing) {
  // With saving enabled, a rejected number that still caused a write would show in the count; the
  // single write at the end comes from value 399.
  GlobalSaveEnabled() = 1;
  for (int n : {-1, 3200, 100000}) {
    SetGlobalFlag(n);
    EXPECT_EQ(TestGlobalFlag(n), 0) << n;
  }
  for (int n : {-1, 400, 1023}) {
    SetGlobalValue(n, 5);
    EXPECT_EQ(GetGlobalValue(n), 0) << n;
  }
  SetGlobalValue(399, 5);
  EXPECT_EQ(GetGlobalValue(399), 5);
  EXPECT_EQ(GlobalValues()[399], 5);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
}

// Only an actual change rewrites the global save.
TEST_F(GlobalFlagsAndValues, EachActualChangeWritesOnce) {
  struct Case {
    std::string statements;
    int writes;
  };
  // A missing or nonzero second operand sets the flag and 0 clears it. IGblValSet writes once per
  // changed value, not once per statement: 1, 0, 3 over zeros makes two writes, because the middle
  // value is already 0.
  const Case cases[] = {
      {"IGblFlgSet 5\nIGblFlgSet 5", 1},
      {"IGblFlgSet 5, 0", 0},
      {"IGblFlgSet 5, 7\nIGblFlgMsk 5\nIGblFlgMsk 5\nIGblFlgSet 5, 0", 2},
      {"@100 = 0\n@101 = 0\n@102 = 0\nIGblValSet 10, 100, 3", 0},
      {"@100 = 1\n@101 = 0\n@102 = 3\nIGblValSet 10, 100, 3", 2},
      {"@100 = 1\nIGblValSet 10, 100, 1\nIGblValSet 10, 100, 1", 1},
      {"@100 = 1\nIGblValSet 10, 100, 0\nIGblValSet 10, 100, -3", 0},
      {"IGblFlgSet 3200\nIGblFlgSet -1\nIGblFlgMsk 3200", 0},
  };
  for (const Case& c : cases) {
    ResetGlobalSave();
    GlobalSaveEnabled() = 1;
    Run(c.statements);
    EXPECT_EQ(GlobalSaveWriteCount(), c.writes) << c.statements;
  }
}

// Before ISaveGbl or ILoadGbl the changes stay in memory.
TEST_F(GlobalFlagsAndValues, NothingIsWrittenWhileSavingIsNotEnabled) {
  Run("IGblFlgSet 5\n@100 = 9\nIGblValSet 3, 100, 1");
  EXPECT_EQ(TestGlobalFlag(5), 1);
  EXPECT_EQ(GetGlobalValue(3), 9);
  EXPECT_EQ(GlobalSaveWriteCount(), 0);
  EXPECT_EQ(WriteGlobalSave(), 0);
  // Enabling does not write the earlier changes by itself; the explicit call below makes the first
  // write.
  GlobalSaveEnabled() = 1;
  EXPECT_EQ(WriteGlobalSave(), 1);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
}

TEST_F(GlobalFlagsAndValues, IGblFlgGetReadsTheFlag) {
  SetGlobalFlag(70);
  Run("@100 = 9\n@101 = 9\n@102 = 9\nIGblFlgGet 100, 70\nIGblFlgGet 101, 71\nIGblFlgGet 102, 3200\n"
      "IGblFlgGet 5000, 70");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(runner.Reg(101), 0);
  // A flag number outside the table leaves the register alone, whereas a clear flag such as 71
  // stores 0.
  EXPECT_EQ(runner.Reg(102), 9);
}

TEST_F(GlobalFlagsAndValues, ValuesCopyInRunsAndNothingWhenTheCountIsZero) {
  for (int i = 0; i < kGlobalValueCount; ++i) SetGlobalValue(i, 1000 + i);
  Run("@200 = -1\nIGblValGet 100, 10, 3\nIGblValGet 200, 10, 0\n"
      "@300 = 7\n@301 = 8\n@302 = 9\nIGblValSet 20, 300, 3\nIGblValSet 30, 300, 0");
  EXPECT_EQ(runner.Reg(100), 1010);
  EXPECT_EQ(runner.Reg(101), 1011);
  EXPECT_EQ(runner.Reg(102), 1012);
  EXPECT_EQ(runner.Reg(103), 0);
  EXPECT_EQ(runner.Reg(200), -1);
  EXPECT_EQ(GetGlobalValue(20), 7);
  EXPECT_EQ(GetGlobalValue(21), 8);
  EXPECT_EQ(GetGlobalValue(22), 9);
  EXPECT_EQ(GetGlobalValue(23), 1023);
  EXPECT_EQ(GetGlobalValue(30), 1030);
}

// Where a run leaves the registers or the values, the rest of it does
// nothing; a huge count ends with the tables.
TEST_F(GlobalFlagsAndValues, RunsStopAtTheEdgesOfTheTables) {
  // Value i holds 1000 + i, so a copied number shows which index it came from.
  for (int i = 0; i < kGlobalValueCount; ++i) SetGlobalValue(i, 1000 + i);
  // The first run ends at register 4999 and value 399 together. The huge count stops after 400
  // values, leaving 1400 alone; 1000 + 0x7FFFFFFF would not fit in a signed 32-bit int. Starting
  // at -2, two steps are skipped but still counted, so value 0 goes to register 1492.
  Run("@4997 = 5\nIGblValGet 4998, 398, 5\n@1400 = -5\nIGblValGet 1000, 0, 0x7FFFFFFF\n"
      "@1500 = -6\nIGblValGet 1500, 400, 1\n@1490 = 77\n@1491 = 77\nIGblValGet 1490, -2, 4");
  EXPECT_EQ(runner.Reg(4997), 5);
  EXPECT_EQ(runner.Reg(4998), 1398);
  EXPECT_EQ(runner.Reg(4999), 1399);
  EXPECT_EQ(runner.Reg(1000), 1000);
  EXPECT_EQ(runner.Reg(1399), 1399);
  EXPECT_EQ(runner.Reg(1400), -5);
  EXPECT_EQ(runner.Reg(1500), -6);
  EXPECT_EQ(runner.Reg(1490), 77);
  EXPECT_EQ(runner.Reg(1491), 77);
  EXPECT_EQ(runner.Reg(1492), 1000);
  EXPECT_EQ(runner.Reg(1493), 1001);

  // The same pairing holds when storing: from -1 the first step is skipped and register 601, not
  // 600, goes to value 0.
  Run("@600 = 31\n@601 = 32\nIGblValSet 398, 600, 5\nIGblValSet -1, 600, 2\n"
      "@4999 = 41\nIGblValSet 100, 4999, 3");
  EXPECT_EQ(GetGlobalValue(398), 31);
  EXPECT_EQ(GetGlobalValue(399), 32);
  EXPECT_EQ(GetGlobalValue(0), 32);  // -1 + 1 took register 601
  EXPECT_EQ(GetGlobalValue(100), 41);
  // No register past 4999: the values stay.
  EXPECT_EQ(GetGlobalValue(101), 1101);
  EXPECT_EQ(GetGlobalValue(102), 1102);
}

TEST_F(GlobalFlagsAndValues, AllWaitAtTheReplayGate) {
  SetGlobalFlag(2);
  SetGlobalValue(1, 11);
  // Enabled after the two setters, so their changes are not counted. If the gate let any flag or
  // value change through, the write count would show it.
  GlobalSaveEnabled() = 1;
  Run("@100 = 9\n@101 = 9\n@102 = 5\nIGblFlgGet 100, 2\nIGblFlgSet 3\nIGblFlgSet 2, 0\nIGblFlgMsk 2\n"
      "IGblValGet 101, 1, 1\nIGblValSet 1, 102, 1",
      CloseReplayGate);
  EXPECT_EQ(runner.Reg(100), 9);
  EXPECT_EQ(runner.Reg(101), 9);
  EXPECT_EQ(TestGlobalFlag(2), 1);
  EXPECT_EQ(TestGlobalFlag(3), 0);
  EXPECT_EQ(GetGlobalValue(1), 11);
  EXPECT_EQ(GlobalSaveWriteCount(), 0);
}

}  // namespace
}  // namespace emaki
