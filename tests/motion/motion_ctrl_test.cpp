// AutoDBCtrl run from scripts: every operation's effect on the tables and
// the result register.
#include <string_view>

#include "motion_fixture.h"
#include "script/command_table.h"

namespace emaki::test {
namespace {

using AutoDBCtrlCommand = MotionTest;

// Finds the command by its name, so the test holds wherever the row stands in the table. It gives
// -1 when no row matches, and the caller must rule that out before using the result as a row.
int AutoDBCtrlRow() {
  for (int r = 0; r < kCommandCount; ++r)
    if (std::string_view(CommandRow(r).name) == "AutoDBCtrl") return r;
  return -1;
}

TEST_F(AutoDBCtrlCommand, IsBoundFromAboveAndAwaitedWithoutThisModule) {
  const int row = AutoDBCtrlRow();
  ASSERT_GE(row, 0);
  EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row)));
  EXPECT_FALSE(IsAwaitingHandler(row));
  // The same row was bound a moment ago. Dropping the handlers turns it back to awaiting, which
  // shows that the binding was put in from outside the command table.
  ResetCommandHandlers();
  EXPECT_TRUE(IsAwaitingHandler(row));
}

TEST_F(AutoDBCtrlCommand, TargetsAreStoredAndRead) {
  // Operation 256 stores a target and 272 reads one back; the first operand is the result
  // register. Targets run from 0 to 999, so 1000 and -1 are refused with 0. The 55s mark registers
  // that a refused read must leave alone.
  Run("@300 = 55\n@301 = 55\n@4999 = 55\n"
      "AutoDBCtrl 100, 256, 7, 16, 42\nAutoDBCtrl 101, 256, 999, 17, -3\n"
      "AutoDBCtrl 102, 256, 1000, 16, 1\nAutoDBCtrl 103, 256, -1, 16, 1\nAutoDBCtrl 104, 256, 8\n"
      "AutoDBCtrl 200, 272, 7\nAutoDBCtrl 4998, 272, 999\nAutoDBCtrl 300, 272, 1000\nAutoDBCtrl 4999, 272, 7");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(runner.Reg(101), 1);
  EXPECT_EQ(runner.Reg(102), 0);
  EXPECT_EQ(runner.Reg(103), 0);
  EXPECT_EQ(runner.Reg(104), 1);
  EXPECT_EQ(MotionTargets()[7].kind, 16);
  EXPECT_EQ(MotionTargets()[7].index, 42);
  EXPECT_EQ(MotionTargets()[8].kind, -1);  // missing operands are -1
  EXPECT_EQ(MotionTargets()[8].index, -1);
  EXPECT_EQ(runner.Reg(200), 16);
  EXPECT_EQ(runner.Reg(201), 42);
  EXPECT_EQ(runner.Reg(4998), 17);
  // A read fills two registers, kind then index. The one at 4998 put -3 here; one starting at 4999
  // would need register 5000, so it writes nothing.
  EXPECT_EQ(runner.Reg(4999), -3);  // 4999 itself is too high a result
  EXPECT_EQ(runner.Reg(300), 55);
  EXPECT_EQ(runner.Reg(301), 55);
}

TEST_F(AutoDBCtrlCommand, DefinitionsAreStoredAndRead) {
  // Operation 512 stores a definition of 17 words and 528 reads it into 17 registers in a row.
  // Definitions end at 9999. Register 4983 is the last start that fits, as 4983 + 16 = 4999.
  Run("@4984 = 55\n@1300 = 55\n"
      "AutoDBCtrl 100, 512, 9999, 0x2011, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16\n"
      "AutoDBCtrl 101, 512, 5, 7, 3\nAutoDBCtrl 102, 512, 10000, 7\nAutoDBCtrl 103, 512, -1, 7\n"
      "AutoDBCtrl 300, 528, 9999\nAutoDBCtrl 4983, 528, 5\nAutoDBCtrl 1300, 528, 10000\n");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(runner.Reg(101), 1);
  EXPECT_EQ(runner.Reg(102), 0);
  EXPECT_EQ(runner.Reg(103), 0);
  EXPECT_EQ(Def(9999), (MotionDef{0x2011, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(Def(5), (MotionDef{7, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(runner.Reg(300), 0x2011);
  for (int w = 1; w <= 16; ++w) EXPECT_EQ(runner.Reg(300 + w), w);
  EXPECT_EQ(runner.Reg(4983), 7);
  EXPECT_EQ(runner.Reg(4984), 3);
  EXPECT_EQ(runner.Reg(4999), -1);
  EXPECT_EQ(runner.Reg(1300), 55);

  // One register higher the last word would land on 5000. The read is refused whole, not cut
  // short: 4984 keeps the 3 of the earlier read and 4999 keeps its 55.
  Run("@4999 = 55\nAutoDBCtrl 4984, 528, 5");
  EXPECT_EQ(runner.Reg(4984), 3);
  EXPECT_EQ(runner.Reg(4999), 55);
}

// The step before each negative definition lasts D; the program ends at the
// first one, so only its last step lasts.
TEST_F(AutoDBCtrlCommand, StartGivesTheLastStepTheDuration) {
  // Operands are the duration, the target, then up to eight definitions. In the first case entries
  // 2 to 7 are -1, so steps 1 to 6 get 30; step 7 has no entry after it and stays 0. With all
  // eight given no step gets the duration. A string as duration counts as -1.
  const struct {
    std::string operands;
    MotionProgram program;
    MotionProgram durations;
  } cases[] = {
      {"30, 4, 5, 6", {5, 6, -1, -1, -1, -1, -1, -1}, {0, 30, 30, 30, 30, 30, 30, 0}},
      {"30, 4, 1, 2, 3, 4, 5, 6, 7, 8", {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"12, 4, 9, 8, 7, 6, 5, 4, 3", {9, 8, 7, 6, 5, 4, 3, -1}, {0, 0, 0, 0, 0, 0, 12, 0}},
      {"\"x\", 4, 5", {5, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, 0}},
      {"30, 4, 5, -1, 6", {5, -1, 6, -1, -1, -1, -1, -1}, {30, 0, 30, 30, 30, 30, 30, 0}},
  };
  for (const auto& c : cases) {
    // Frees the slot of the case before, so that each start lands in slot 0 again.
    ResetMotionTables();
    Run("AutoDBCtrl 100, 768, " + c.operands);
    EXPECT_EQ(runner.Reg(100), 1) << c.operands;
    EXPECT_EQ(Slot(0).target, 4) << c.operands;
    EXPECT_EQ(Slot(0).program, c.program) << c.operands;
    EXPECT_EQ(Slot(0).durations, c.durations) << c.operands;
    EXPECT_EQ(Slot(0).counter, 0) << c.operands;
    EXPECT_EQ(Slot(0).status, 0x80000003u) << c.operands;
    EXPECT_TRUE(Continued()) << c.operands;
  }
}

TEST_F(AutoDBCtrlCommand, StartStoresZeroWhenNoSlotIsTaken) {
  // Leaves slot 19 as the one free slot: the first start takes it, and the next, for another
  // target, finds none and stores 0.
  for (int i = 0; i < 19; ++i) Slot(i).status = kMotionActive;
  Run("AutoDBCtrl 100, 768, 5, 3, 1\nAutoDBCtrl 101, 768, 5, 4, 1\n"
      "AutoDBCtrl 102, 768, 5, 1000, 1\nAutoDBCtrl 103, 768, 5, 3, 10000");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(Slot(19).target, 3);
  EXPECT_EQ(runner.Reg(101), 0);
  EXPECT_EQ(runner.Reg(102), 0);
  EXPECT_EQ(runner.Reg(103), 0);
}

TEST_F(AutoDBCtrlCommand, StopFreesOneSlot) {
  const MotionProgram none{};
  AutoDBStartSlot(3, Program({1}), none);
  AutoDBStartSlot(4, Program({1}), none);
  Run("AutoDBCtrl 100, 800, 1\nAutoDBCtrl 101, 800, 20\nAutoDBCtrl 102, 800, -1\nAutoDBCtrl 103, 800, 5");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(runner.Reg(101), 0);
  EXPECT_EQ(runner.Reg(102), 0);
  // Slot 5 was never started, yet stopping it gives 1: the result says that the slot number is in
  // range, not that something was running.
  EXPECT_EQ(runner.Reg(103), 1);
  EXPECT_EQ(Slot(0).status, 0x80000003u);
  EXPECT_EQ(Slot(1).status, 0u);
  EXPECT_EQ(Slot(1).target, 0);
  // A stopped slot's program is all zeros, not the -1 that fills unused steps of a started one.
  EXPECT_EQ(Slot(1).program, none);
}

TEST_F(AutoDBCtrlCommand, ClearRefreshAndReset) {
  const struct {
    const char* statement;
    uint32_t status;  // of the active slot 2 afterwards
    int32_t kind;     // of target 9 afterwards
  } cases[] = {
      {"AutoDBCtrl 100, 0", 0, 0},
      {"AutoDBCtrl 100, 1", 0xA0000003, 16},
      {"AutoDBCtrl 100, 0xFFFF", 0, 0},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    AutoDBSetTarget(9, 16, 1);
    Def(3000)[0] = 0x2010;
    Slot(2).status = kMotionActive | kMotionStepDone;
    Run(c.statement);
    EXPECT_EQ(runner.Reg(100), 1) << c.statement;
    EXPECT_EQ(Slot(2).status, c.status) << c.statement;
    EXPECT_EQ(MotionTargets()[9].kind, c.kind) << c.statement;
    // Definitions share the fate of the targets: operations 0 and 0xFFFF empty both tables, 1
    // keeps both.
    EXPECT_EQ(Def(3000)[0], c.kind == 0 ? 0 : 0x2010) << c.statement;
    // Slot 0 was idle, and the refresh must not wake it.
    EXPECT_EQ(Slot(0).status, 0u) << c.statement;
  }
}

TEST_F(AutoDBCtrlCommand, OtherOperationsDoNothing) {
  AutoDBSetTarget(1, 16, 2);
  Slot(0).status = kMotionActive;
  // 257 lies next to the store operation, and 0x10000 would pass for the clear operation 0 if it
  // were cut to 16 bits.
  for (const char* op : {"2", "257", "-1", "0x10000", "834", "1026"}) {
    Run(std::string("@100 = 55\nAutoDBCtrl 100, ") + op + ", 1, 16, 3");
    // An unknown operation leaves the result register as it was, unlike a refused one, which
    // stores 0.
    EXPECT_EQ(runner.Reg(100), 55) << op;
    EXPECT_EQ(MotionTargets()[1].index, 2) << op;
    EXPECT_EQ(Slot(0).status, kMotionActive) << op;
    EXPECT_EQ(Slot(1).status, 0u) << op;
    EXPECT_TRUE(Continued()) << op;
  }
}

// Results go only to registers 0 to 4999; the operation still acts.
TEST_F(AutoDBCtrlCommand, ResultRegisterOutsideTheFile) {
  Run("AutoDBCtrl 5000, 256, 1, 16, 2\nAutoDBCtrl -1, 768, 0, 1, 7\nAutoDBCtrl -1, 1024, 0, 20");
  EXPECT_EQ(MotionTargets()[1].kind, 16);
  EXPECT_EQ(Slot(0).program, Program({7}));
  EXPECT_TRUE(Continued());
}

TEST_F(AutoDBCtrlCommand, HasNoReplayGate) {
  // Puts the run in replay on the main context object; storing a target and starting a slot must
  // both still act and report 1.
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  Run("AutoDBCtrl 100, 256, 3, 0, 200\nAutoDBCtrl 101, 768, 0, 3, 1");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(runner.Reg(101), 1);
  EXPECT_EQ(MotionTargets()[3].index, 200);
  EXPECT_EQ(Slot(0).status, 0x80000003u);
}

}  // namespace
}  // namespace emaki::test
