/*
 * Runs short SLGPrmCtrl scripts and checks the parameter table through registers read back by
 * script and through SimParams() directly. Results arrive in register 100, named by operation 1 or
 * by Configure, and the next operation overwrites them, hence the copies to 1000 and up. Registers
 * and table outlive a Run within one test, so later steps build on earlier ones. In the set and
 * read pairs used here the reading operation is the setting one plus 16, such as 19 and 35.
 */
#include <string>
#include <string_view>

#include "script/command_table.h"
#include "simparams_fixture.h"

namespace emaki {
namespace {

using namespace test;

TEST_F(SimParamsTest, SLGPrmCtrlIsBoundAndNoLongerAwaited) {
  int row = -1;
  for (int r = 0; r < kCommandCount; ++r)
    if (std::string_view(CommandRow(r).name) == "SLGPrmCtrl") row = r;
  // Fatal on a mismatch, because the checks below use row as an index and it stays -1 when the
  // name is not found.
  ASSERT_EQ(row, 407);
  EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row)));
  EXPECT_FALSE(IsAwaitingHandler(row));
}

// Each operation's result is copied out of the result register after it.
TEST_F(SimParamsTest, KeysAndIndicesAddressEntries) {
  Run("SLGPrmCtrl 1, 100\n"
      "SLGPrmCtrl 19, 5, 0, 11, 12, 13, 14, 15, 16, 17\n@1000 = @100\n"
      "SLGPrmCtrl 19, 5, 0, 21\n@1001 = @100\n"
      "SLGPrmCtrl 19, 6, 2, 31\n@1002 = @100\n"
      "SLGPrmCtrl 19, 7, 0, 1\nSLGPrmCtrl 19, 8, 0, 1\n"
      "SLGPrmCtrl 19, 0, 3, 41\n@1003 = @100\n"
      "SLGPrmCtrl 19, 0, 4, 51\n@1004 = @100\n"
      "SLGPrmCtrl 19, 5, -1, 61\n@1005 = @100\n"
      "SLGPrmCtrl 35, 1100, 5, 0\n@1006 = @100\n"
      "SLGPrmCtrl 35, 1110, 0, 1\n"
      "SLGPrmCtrl 35, 1120, 9, 0\n@1007 = @100\n"
      "SLGPrmCtrl 99\n@1008 = @100\n");
  // Id 0 switches the next operand from sub-id to index: index 3 reaches key 8, while index 4
  // equals the count and fails. An unknown operation gives -1, not 0.
  const int32_t results[] = {1, 1, 1, 1, 0, 0, 1, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(runner.Reg(1000 + i), results[i]) << i;
  // Only the new keys (5,0), (6,2), (7,0) and (8,0) add entries; the repeated key, the index forms
  // and the failures leave the count alone.
  EXPECT_EQ(SimParams().count, 4);
  // The second setting kept the fields it had no operands for.
  const int32_t first[] = {5, 0, 21, 12, 13, 14, 15, 16, 17};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(runner.Reg(1100 + i), first[i]) << i;
  EXPECT_EQ(runner.Reg(1110), 6);
  EXPECT_EQ(runner.Reg(1111), 2);
  EXPECT_EQ(runner.Reg(1112), 31);
  EXPECT_EQ(SimParams().entries[3].phaseMask, 41);
  EXPECT_EQ(runner.Reg(1120), 0);  // not found: nothing copied
}

TEST_F(SimParamsTest, ClearKeepsTheRecordsAndAFullTableTakesNoNewKey) {
  Run("SLGPrmCtrl 1, 100\n"
      "SLGPrmCtrl 31, 7, 1, 1, 2, 3, 4, 5, 6, 7, -8\n"
      "SLGPrmCtrl 0\n@1000 = @100\n"
      "SLGPrmCtrl 16, 8, 0, \"Ten\"\n"
      "SLGPrmCtrl 47, 1100, 0, 0\n"
      "SLGPrmCtrl 35, 1110, 0, 0\n");
  EXPECT_EQ(runner.Reg(1000), 1);
  // Key (8,0) reuses slot 0 after the clear. Setting its text replaces id and sub-id but leaves
  // the gains stored under (7,1).
  const int32_t gains[] = {1, 2, 3, 4, 5, 6, 7, -8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(runner.Reg(1100 + i), gains[i]) << i;
  EXPECT_EQ(runner.Reg(1110), 8);
  EXPECT_EQ(runner.Reg(1111), 0);

  // Starts at 1 since the script already filled entry 0. AddAvailable does no bounds check, so the
  // loop must end at the capacity.
  for (int i = 1; i < kSimParamCapacity; ++i) AddAvailable(100 + i);
  Run("SLGPrmCtrl 19, 9, 0, 1\n@1000 = @100\nSLGPrmCtrl 19, 101, 0, 3\n@1001 = @100\n");
  // Key 9 is new and refused; key 101 already sits at index 1, so it can still be updated.
  EXPECT_EQ(runner.Reg(1000), 0);
  EXPECT_EQ(runner.Reg(1001), 1);
  EXPECT_EQ(SimParams().count, kSimParamCapacity);
  EXPECT_EQ(SimParams().entries[1].phaseMask, 3);
}

TEST_F(SimParamsTest, DaysAreStoredAsCountersAndReadBack) {
  Run("SLGPrmCtrl 1, 100\n"
      "SLGPrmCtrl 23, 4, 0, 1, 2, 3, 4, 5, 6\n"
      "SLGPrmCtrl 39, 1100, 4, 0\n");
  // A counter is day + 30 * (month + 12 * year), with the month not reduced by one: year 1, month
  // 2, day 3 gives 423.
  EXPECT_EQ(SimParams().entries[0].firstDay, 3 + 30 * (2 + 12));
  EXPECT_EQ(SimParams().entries[0].endDay, 6 + 30 * (5 + 12 * 4));
  const int32_t back[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(runner.Reg(1100 + i), back[i]) << i;
  // Only the year given: month and day stay, the end day too.
  Run("SLGPrmCtrl 23, 4, 0, 2\n");
  EXPECT_EQ(SimParams().entries[0].firstDay, 3 + 30 * (2 + 24));
  EXPECT_EQ(SimParams().entries[0].endDay, 1596);
}

TEST_F(SimParamsTest, TextsAreCutToTheirFieldsAndReadAsStrings) {
  const std::string longText(70, 'x');
  Run("SLGPrmCtrl 16, 4, 0, \"Hello\"\n"
      "SLGPrmCtrl 146, 4, 0, \"Fourth\"\n"
      "SLGPrmCtrl 17, 5, 0, \"" +
      longText +
      "\"\n"
      "SLGPrmCtrl 16, 5, 0, \"" +
      longText +
      "\"\n"
      "SLGPrmCtrl 32, 1100, 4, 0\n"
      "SLGPrmCtrl 162, 1200, 4, 0\n"
      "SLGPrmCtrl 32, 1300, 5, 0\n"
      "SLGPrmCtrl 33, 1400, 5, 0\n");
  // Entry 4 holds both texts at once, so operations 16 and 146 write separate fields.
  EXPECT_EQ(runner.Text(1100), "Hello");
  EXPECT_EQ(runner.Text(1200), "Fourth");
  EXPECT_EQ(runner.Text(1300), std::string(63, 'x'));
  EXPECT_EQ(runner.Text(1400), longText);
}

TEST_F(SimParamsTest, ConfigurationAndRows) {
  Run("SLGPrmCtrl 1, 100, 101, 102\n@1000 = @100\n"
      "SLGPrmCtrl 2, 110, 113\n@1001 = @100\n"
      "SLGPrmCtrl 3, 2, 320, 500, 520, 530\n@1002 = @100\n"
      "SLGPrmCtrl 3, 8, 1, 2\n@1003 = @100\n");
  const SimParamTable& t = SimParams();
  EXPECT_EQ(runner.Reg(1000), 1);
  EXPECT_EQ(runner.Reg(1001), 1);
  EXPECT_EQ(runner.Reg(1002), 1);
  // Row 8 is refused; positions given no operand hold -1, as checked below.
  EXPECT_EQ(runner.Reg(1003), 0);
  EXPECT_EQ(t.configRegisters[2], 102);
  EXPECT_EQ(t.configRegisters[3], -1);
  EXPECT_EQ(t.configValues[1], 113);
  EXPECT_EQ(t.configValues[2], -1);
  EXPECT_EQ(t.rows[2][3], 530);
  EXPECT_EQ(t.rows[2][4], -1);
}

// Five entries available, then all but entry 3 turned off by their phase.
TEST_F(SimParamsTest, ListStoresUpToItsCapacityAndCountsAll) {
  Configure();
  for (int i = 0; i < 5; ++i) AddAvailable(10 + i);
  SetRegister(kPhase, 1);
  Run("SLGPrmCtrl 65, 1100, 2, 0, 0, 0x80000000\n@1000 = @100\n");
  EXPECT_EQ(runner.Reg(1000), 5);
  EXPECT_EQ(runner.Reg(1100), 0);
  EXPECT_EQ(runner.Reg(1101), 1);
  // A full list gets no end mark: the register after its two places is untouched. With room left,
  // as in the second run, -1 follows the last index.
  EXPECT_EQ(runner.Reg(1102), 0);
  for (int i : {0, 1, 2, 4}) SimParams().entries[i].phaseMask = 2;
  Run("SLGPrmCtrl 65, 1200, 2, 0, 0, 0x80000000\n@1000 = @100\n");
  EXPECT_EQ(runner.Reg(1000), 1);
  EXPECT_EQ(runner.Reg(1200), 3);
  EXPECT_EQ(runner.Reg(1201), -1);
}

// Entries 0 to 3 available; the exclusion bitmap holds entry 1.
TEST_F(SimParamsTest, PickCountsExcludedEntriesButNeverTakesThem) {
  Configure();
  for (int i = 0; i < 4; ++i) AddAvailable(20 + i);
  SetRegister(kPhase, 1);
  SetRegister(kExclusion, 0x2);
  struct Case {
    int32_t k;
    int32_t result;
    int32_t taken;  // word 0 of the block, -5 when nothing was written
  };
  // k counts over all four entries, so k = 1 lands on excluded entry 1 and fails instead of moving
  // on to entry 2; k = 4 is past the end.
  const Case cases[] = {{0, 1, 0}, {1, 0, -5}, {2, 1, 2}, {3, 1, 3}, {4, 0, -5}};
  for (const Case& c : cases) {
    SetRegister(kPick, c.k);
    // Reset for each case, or a block written by the previous pick would look like a new one.
    SetRegister(kBlock0, -5);
    Run("SLGPrmCtrl 64, 0, 0, 0, 0x80000000, 0\n@1000 = @100\n");
    EXPECT_EQ(runner.Reg(1000), c.result) << c.k;
    EXPECT_EQ(runner.Reg(kBlock0), c.taken) << c.k;
    if (c.taken >= 0) {
      // Word 2 holds the negated id: entry 2 gives -22.
      EXPECT_EQ(runner.Reg(kBlock0 + 2), -(20 + c.taken)) << c.k;
    }
  }
}

// Costs in tenths: entry 0 -50, entry 1 -70, entry 2 none, entry 3 -20.
TEST_F(SimParamsTest, PlannedCostOfOneSlotOrAllSix) {
  Configure();
  const int32_t gains[] = {-5, -7, 3, -2};
  for (int i = 0; i < 4; ++i) AddAvailable(30 + i).gains[15] = gains[i];
  // Slot 4 is empty and slot 5 names an entry beyond the four; both cost nothing.
  const int32_t planned[] = {0, 1, 2, 3, -1, 9};
  for (int m = 0; m < 6; ++m) SetRegister(kSlots + m, planned[m]);
  struct Case {
    std::string operands;
    int32_t cost;
  };
  // Operands are the slot to cost (-1 for all), the slot to replace, then the replacing entry's
  // key or 0 and index. The replacement is not stored: slot 4 costs -20 with key 33, then 0 again
  // when slot 5 is replaced.
  const Case cases[] = {
      {"-1, 4, 33, 0", -50 - 70 + 0 - 20 - 20 + 0},
      {"-1, 0, 0, 2", 0 - 70 + 0 - 20 + 0 + 0},
      {"1, 4, 33, 0", -70},
      {"4, 4, 33, 0", -20},
      {"4, 5, 33, 0", 0},
      {"0, 0, 99, 0", 0},  // a key not found stands for the entry count
      {"0, 0, 0, 1", -70},
  };
  for (const Case& c : cases) {
    Run("SLGPrmCtrl 66, " + c.operands + "\n@1000 = @100\n");
    EXPECT_EQ(runner.Reg(1000), c.cost) << c.operands;
  }
}

TEST_F(SimParamsTest, DoneMarksByIndexAndByKey) {
  Configure();
  AddAvailable(40);
  AddAvailable(41, 2);
  SetRegister(kDone, 0x2);
  SetRegister(kPhase, 1);
  Run("SLGPrmCtrl 50, 1\n@1000 = @100\n"
      "SLGPrmCtrl 50, 0\n@1001 = @100\n"
      "SLGPrmCtrl 51, 41, 2\n@1002 = @100\n"
      "SLGPrmCtrl 51, 41, 0\n@1003 = @100\n"
      "SLGPrmCtrl 50, -1\n@1004 = @100\n"
      "SLGPrmCtrl 49, 0, 42, 0, 0, 0, 0\n@1005 = @100\n"
      "SLGPrmCtrl 49, 0, 40, 0, 0, 0, 0\n@1006 = @100\n");
  // Key (41,0) fails because the sub-id must match too. The cast is needed as 0x82000000 exceeds
  // the int32_t range.
  const int32_t results[] = {1, 0, 1, 0, 0, static_cast<int32_t>(0x82000000), 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(runner.Reg(1000 + i), results[i]) << i;
  EXPECT_EQ(runner.Reg(kBlock0 + 2), -40);
  // With 0 as its register number the done bitmap is not consulted, though register 102 still has
  // bit 1 set.
  SimParams().configRegisters[kSimRegDone] = 0;
  Run("SLGPrmCtrl 50, 1\n@1000 = @100\n");
  EXPECT_EQ(runner.Reg(1000), 0);
}

}  // namespace
}  // namespace emaki
