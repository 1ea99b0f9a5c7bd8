// AutoDBCtrl's wait and finish over the slots, and the stand-picture part
// codes with the programs built from them.
#include <vector>

#include "motion_fixture.h"

namespace emaki::test {
namespace {

// Fixture for commands 832 (wait) and 833 (finish). Slots are written directly instead of being
// started, so a case can put a program in a chosen slot and at a chosen step. A slot counts when
// its running step doesn't hold, or whatever the step when the command's second operand is not 0.
class MotionSlotsWaiting : public MotionTest {
 protected:
  // Definition 10 holds, 11 does not.
  void SetUp() override {
    MotionTest::SetUp();
    Def(10)[1] = 0x1;
    // Another flag is set but bit 0 is clear, so this definition doesn't hold.
    Def(11)[1] = 0x10000002;
  }
  struct Active {
    int slot;
    MotionProgram program;
    int32_t step;
  };
  // Writes only status, program and step. Target, counter and durations keep what the tables held,
  // so reset the tables before placing a new set.
  static void Place(const std::vector<Active>& slots) {
    for (const Active& a : slots) {
      Slot(a.slot).status = kMotionStartStatus;
      Slot(a.slot).program = a.program;
      Slot(a.slot).step = a.step;
    }
  }
};

const MotionProgram kPlain = {11, -1, -1, -1, -1, -1, -1, -1};
// The step decides: at 0 the slot stands at a holding definition, at 1 it has moved on to a plain
// one.
const MotionProgram kHoldThenPlain = {10, 11, -1, -1, -1, -1, -1, -1};

// The first operand is a slot number, or -1 for all of them. Numbers outside the table, such as 20
// and -2, select nothing, so the script goes straight on. In the last case 7 works like 1: it only
// has to differ from 0.
TEST_F(MotionSlotsWaiting, WaitWhileASelectedSlotCounts) {
  const struct {
    std::vector<Active> slots;
    const char* operands;
    bool continues;
  } cases[] = {
      {{}, "-1", true},
      {{}, "-1, 1", true},
      {{{0, kPlain, 0}}, "-1", false},
      {{{0, kHoldThenPlain, 0}}, "-1", true},
      {{{0, kHoldThenPlain, 0}, {7, kHoldThenPlain, 0}}, "-1", true},
      {{{0, kHoldThenPlain, 0}}, "-1, 1", false},
      {{{0, kHoldThenPlain, 1}}, "-1", false},
      {{{5, kPlain, 0}}, "3", true},
      {{{5, kPlain, 0}}, "5", false},
      {{{5, kPlain, 0}}, "20", true},
      {{{5, kPlain, 0}}, "-2", true},
      {{{19, kHoldThenPlain, 0}}, "19, 7", false},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    // The reset also zeroes definitions 10 and 11, so their flags must be set again, or definition
    // 10 would no longer hold.
    SetUp();
    Place(c.slots);
    Run(std::string("AutoDBCtrl 100, 832, ") + c.operands);
    EXPECT_EQ(Continued(), c.continues) << c.operands << " " << c.slots.size();
    // A wait only looks; it must leave the status words as they were.
    for (const Active& a : c.slots) EXPECT_EQ(Slot(a.slot).status, 0x80000003u) << c.operands;
  }
}

TEST_F(MotionSlotsWaiting, AWaitRunsAgainEachTickUntilNothingCounts) {
  Place({{4, kPlain, 0}});
  // Register 100 is the command's result operand. The 55 is put there to show that the wait leaves
  // it alone, even after several ticks.
  Run("@100 = 55\nAutoDBCtrl 100, 832, -1");
  EXPECT_FALSE(Continued());
  runner.Tick();
  EXPECT_FALSE(Continued());
  Slot(4).step = 1;  // now at its end marker: not a holding definition, so it still counts
  runner.Tick();
  EXPECT_FALSE(Continued());
  AutoDBStopSlot(4);
  runner.Tick();
  EXPECT_TRUE(Continued());
  EXPECT_EQ(runner.Reg(100), 55);  // stores nothing
}

// Slot 0 runs a plain step, slot 1 stands at a holding one and slot 2 has passed its holding one.
// Marking adds 0x20000000 to the start status, giving 0xA0000003. A command that marked something
// keeps the script waiting; one that found nothing to mark, like operand "1" on the holding slot,
// lets it go on at once.
TEST_F(MotionSlotsWaiting, FinishMarksEveryCountingSlotDone) {
  const std::vector<Active> slots = {{0, kPlain, 0}, {1, kHoldThenPlain, 0}, {2, kHoldThenPlain, 1}};
  const struct {
    const char* operands;
    std::vector<uint32_t> status;  // slots 0, 1, 2
    bool continues;
  } cases[] = {
      {"-1", {0xA0000003, 0x80000003, 0xA0000003}, false},    {"-1, 0", {0xA0000003, 0x80000003, 0xA0000003}, false},
      {"-1, 1", {0xA0000003, 0xA0000003, 0xA0000003}, false}, {"2", {0x80000003, 0x80000003, 0xA0000003}, false},
      {"1", {0x80000003, 0x80000003, 0x80000003}, true},      {"1, 1", {0x80000003, 0xA0000003, 0x80000003}, false},
      {"20", {0x80000003, 0x80000003, 0x80000003}, true},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    SetUp();
    Place(slots);
    Run(std::string("AutoDBCtrl 100, 833, ") + c.operands);
    for (size_t s = 0; s < 3; ++s)
      EXPECT_EQ(Slot(static_cast<int>(s)).status, c.status[s]) << c.operands << " slot " << s;
    EXPECT_EQ(Continued(), c.continues) << c.operands;
    // Slot 3 was not placed, and a finish over all slots must not mark an empty one.
    EXPECT_EQ(Slot(3).status, 0u);
  }
}

// Once every program stands at a holding step, finish marks nothing more.
TEST_F(MotionSlotsWaiting, FinishGoesOnTickByTickUntilOnlyHoldingStepsAreLeft) {
  Place({{0, kHoldThenPlain, 1}, {1, kHoldThenPlain, 0}});
  Run("AutoDBCtrl 100, 833, -1");
  EXPECT_FALSE(Continued());
  EXPECT_EQ(Slot(0).status, 0xA0000003u);
  Slot(0).status = kMotionStartStatus;  // not advanced: the command marks it again
  runner.Tick();
  EXPECT_EQ(Slot(0).status, 0xA0000003u);
  EXPECT_FALSE(Continued());
  // Put back by hand to the holding step. Both slots now hold, so the command finds nothing to
  // mark and the script continues.
  Slot(0).step = 0;
  Slot(0).status = kMotionStartStatus;
  runner.Tick();
  EXPECT_TRUE(Continued());
  EXPECT_EQ(Slot(0).status, 0x80000003u);
  EXPECT_EQ(Slot(1).status, 0x80000003u);
}

// A restored slot that waits for its target (past those a snapshot keeps)
// moves only once the script sets it: a wait passes over it, a finish
// still marks it.
TEST_F(MotionSlotsWaiting, AWaitPassesOverASlotWaitingForItsTarget) {
  // The same plain program would keep a wait going if its target were set. Here both forms of 832
  // continue, while 833 marks the slot and therefore waits.
  const struct {
    const char* command;
    bool continues;
    uint32_t status;
  } cases[] = {
      {"AutoDBCtrl 100, 832, -1", true, 0x80000003},
      {"AutoDBCtrl 100, 832, 4", true, 0x80000003},
      {"AutoDBCtrl 100, 833, -1", false, 0xA0000003},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    SetUp();
    Place({{4, kPlain, 0}});
    // Target 60 is still empty after the reset. It must be named before
    // HoldRestoredSlotsForTargets runs, as that call is what makes the slot wait for it.
    Slot(4).target = 60;
    HoldRestoredSlotsForTargets();
    ASSERT_TRUE(MotionSlotAwaitsTarget(4));
    Run(c.command);
    EXPECT_EQ(Continued(), c.continues) << c.command;
    EXPECT_EQ(Slot(4).status, c.status) << c.command;
  }
  // Set, the target makes the slot count again.
  ResetMotionTables();
  SetUp();
  Place({{4, kPlain, 0}});
  Slot(4).target = 60;
  HoldRestoredSlotsForTargets();
  // Setting the target ends the slot's waiting, so its plain step holds the script up again.
  AutoDBSetTarget(60, kMotionTargetObject, 30);
  Run("AutoDBCtrl 100, 832, -1");
  EXPECT_FALSE(Continued());
}

using StandParts = MotionTest;

// Codes of the character: part 0 = 1, part 1 = 3, part 2 = 4, layers 5 and
// 6, part 7 = 7, parts 8 to 11 = 1, 2, 3, 4.
constexpr const char* kCodes = "1, 103, 204, 305, 406, 599, 699, 707, 801, 902, 1003, 1104";

// Operands are the fade's duration, the character and the part codes. The steps come in a fixed
// order: layers from parts 3 to 6, 1000 + part 7, the two pose steps, then 1020 for the fade. A
// duration of 0 leaves 1020 out. The layers end at the first part that is none: in the last case
// parts 4 to 6 are 0 after the reset, yet give no step.
TEST_F(StandParts, PartProgram) {
  const struct {
    std::string operands;
    MotionProgram program;
    MotionProgram durations;
  } cases[] = {
      // Layers 5 + 50 * (4 + 20 * 3 + 2) and 6 + 50 * (4 + 60 + 2 + 2).
      {std::string("25, 2, ") + kCodes, {3305, 3406, 1007, 1123, 1904, 1020, -1, -1}, {0, 0, 0, 0, 0, 25, 0, 0}},
      {std::string("0, 2, ") + kCodes, {3305, 3406, 1007, 1123, 1904, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0}},
      // Part 0 = 0: definition 2000 for each layer; part 7 = 0 adds nothing.
      {std::string("9, 2, ") + kCodes + ", 0, 700",
       {2000, 2000, 1123, 1904, 1020, -1, -1, -1},
       {0, 0, 0, 0, 9, 0, 0, 0}},
      // All four layers, part 7 and the fade: eight steps.
      {"3, 2, 1, 100, 200, 300, 401, 502, 603, 701, 800, 900, 1000, 1100",
       {100, 201, 302, 403, 1001, 1000, 1900, 1020},
       {0, 0, 0, 0, 0, 0, 0, 3}},
      // No layers: part 3 is none.
      {"0, 2, 399, 800, 900, 1099, 1199", {999, 1899, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    Run("@100 = 55\nAutoDBCtrl 100, 1024, " + c.operands);
    // A start stores no result; only a refused character writes to the register.
    EXPECT_EQ(runner.Reg(100), 55) << c.operands;
    EXPECT_EQ(Slot(0).status, 0x80000003u) << c.operands;
    // The target is 50 plus the character: 50 + 2.
    EXPECT_EQ(Slot(0).target, 52) << c.operands;
    EXPECT_EQ(Slot(0).program, c.program) << c.operands;
    EXPECT_EQ(Slot(0).durations, c.durations) << c.operands;
    EXPECT_EQ(Slot(1).status, 0u) << c.operands;
    EXPECT_TRUE(Continued());
  }
}

// Command 1025 builds just the two pose steps, 1000 + 100 * part 8 + 10 * part 9 + part 10 and
// 1900 + part 11. Parts 1, 2, 3 and 4 give 1123 and 1904, and the duration goes to the second
// step.
TEST_F(StandParts, PoseProgram) {
  Run(std::string("AutoDBCtrl 100, 1025, 40, 1, ") + kCodes);
  EXPECT_EQ(Slot(0).target, 51);
  EXPECT_EQ(Slot(0).program, (MotionProgram{1123, 1904, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(Slot(0).durations, (MotionProgram{0, 40, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slot(0).status, 0x80000003u);
  Run("AutoDBCtrl 100, 1025, 0, 19, 899, 999, 1099, 1100");
  EXPECT_EQ(Slot(1).target, 69);
  // None enters the sum as -1: 1000 - 100 - 10 - 1 = 889. Slot 0 is still running, so this start
  // takes slot 1.
  EXPECT_EQ(Slot(1).program, (MotionProgram{889, 1900, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(Slot(1).durations, MotionProgram{});
}

// A negative or non-numeric duration stores the codes and starts nothing, while 0 is a real
// duration and starts the program. The stored parts must be the same either way.
TEST_F(StandParts, CodesAreStoredWithOrWithoutAProgram) {
  const struct {
    std::string statement;
    int started;  // active slots afterwards
  } cases[] = {
      {"AutoDBCtrl 100, 1024, -1, 3, 399, 1705, 1599, 12, 812, -1, 405", 0},
      {"AutoDBCtrl 100, 1025, -1, 3, 399, 1705, 1599, 12, 812, -1, 405", 0},
      {"AutoDBCtrl 100, 1024, \"x\", 3, 399, 1705, 1599, 12, 812, -1, 405", 0},
      {"AutoDBCtrl 100, 1025, 0, 3, 399, 1705, 1599, 12, 812, -1, 405", 1},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    Def(3)[0] = 0x2010;  // word 0 is not a part
    Run("@100 = 55\n" + c.statement);
    EXPECT_EQ(Def(3), (MotionDef{0x2010, 12, 0, 0, -1, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, -1})) << c.statement;
    EXPECT_EQ(Def(4), MotionDef{}) << c.statement;  // 1705 names part 17: skipped
    EXPECT_EQ(runner.Reg(100), 55) << c.statement;
    EXPECT_EQ((Slot(0).status & kMotionActive) != 0, c.started == 1) << c.statement;
  }
}

// The -1 goes to the result register, and no code may be stored. The check runs to definition 20
// because that is where character 20's parts would land.
TEST_F(StandParts, CharactersOutsideTheRecordsStoreMinusOne) {
  for (const char* op : {"1024", "1025"}) {
    for (const char* character : {"20", "-1"}) {
      ResetMotionTables();
      Run(std::string("AutoDBCtrl 100, ") + op + ", 5, " + character + ", 105, 801");
      EXPECT_EQ(runner.Reg(100), -1) << op << " " << character;
      for (int d = 0; d < 21; ++d) EXPECT_EQ(Def(d), MotionDef{}) << op << " " << character;
      EXPECT_EQ(Slot(0).status, 0u);
    }
  }
}

TEST_F(StandParts, AFullTableOrAProgramPastTheDefinitionsStartsNothing) {
  // Only the status is set, so the programs stay empty and would show a start that took a busy
  // slot.
  for (int i = 0; i < 20; ++i) Slot(i).status = kMotionActive;
  Run("AutoDBCtrl 100, 1024, 5, 0, 1, 105");
  // The codes are stored although no slot is free: 105 has set part 1 to 5.
  EXPECT_EQ(StandPart(0, 1), 5);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Slot(i).program, MotionProgram{});

  // 0 + 50 * (98 + 20 * 98 + 2) lies past definition 9999.
  ResetMotionTables();
  // Worked out, the layer's definition is 50 * 2060 = 103000. The start is refused, but the parts
  // are already stored.
  Run("AutoDBCtrl 100, 1024, 5, 0, 1, 198, 298, 300");
  EXPECT_EQ(StandPart(0, 2), 98);
  EXPECT_EQ(Slot(0).status, 0u);
}

}  // namespace
}  // namespace emaki::test
