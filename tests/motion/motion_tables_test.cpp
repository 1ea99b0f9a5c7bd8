// The table operations and the message-text hooks, called directly.
#include "sim/motion_tables.h"

#include "motion_fixture.h"
#include "text/message_text.h"

namespace emaki::test {
namespace {

using MotionTables = MotionTest;

// All zeros, passed as the durations where a test doesn't look at them. A stopped slot's program
// must equal it too, so a cleared program is made of 0 entries, not of -1 end markers.
const MotionProgram kZero{};

// Slots 0 and 2 are busy, so the first start must land in 1 and the second, with 1 now taken, in
// 3. The leftover counter of 9 is there to show that a start zeroes it.
TEST_F(MotionTables, StartTakesTheLowestFreeSlotAsActiveResolveCapture) {
  const MotionProgram program = Program({5, 6});
  const MotionProgram durations{0, 30, 1, 2, 3, 4, 5, 6};
  Slot(0).status = kMotionActive;
  Slot(2).status = kMotionActive;
  Slot(1).counter = 9;
  Slot(1).step = 3;  // a free slot's step word is left as it is
  EXPECT_EQ(AutoDBStartSlot(999, program, durations), 1);
  const MotionSlot& s = Slot(1);
  EXPECT_EQ(s.target, 999);
  EXPECT_EQ(s.program, program);
  EXPECT_EQ(s.durations, durations);
  EXPECT_EQ(s.counter, 0);
  // Bit 31 is the active flag and the two low bits are resolve and capture, the same pair that
  // AutoDBRefresh sets again on a running slot.
  EXPECT_EQ(s.status, 0x80000003u);
  EXPECT_EQ(s.step, 3);
  EXPECT_EQ(AutoDBStartSlot(0, program, durations), 3);
}

TEST_F(MotionTables, AFullTableTakesNothingUntilASlotIsStopped) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AutoDBStartSlot(i, Program({i}), kZero), i);
  EXPECT_EQ(AutoDBStartSlot(50, Program({7}), kZero), -1);
  // The refused start must not have overwritten a running slot.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Slot(i).target, i);
  // Counter and reference are filled first so that the clearing done by the stop can be seen. Slot
  // 7 is then the one free slot, and the next start must return it.
  Slot(7).counter = 4;
  MotionSlotRefs()[7] = {true, {16, 3}, 7};
  EXPECT_EQ(AutoDBStopSlot(7), 1);
  EXPECT_EQ(Slot(7).status, 0u);
  EXPECT_EQ(Slot(7).counter, 0);
  EXPECT_EQ(Slot(7).program, kZero);
  EXPECT_FALSE(MotionSlotRefs()[7].resolved);
  EXPECT_EQ(MotionSlotRefs()[7].def, 0);
  EXPECT_EQ(AutoDBStartSlot(50, Program({7}), kZero), 7);
  EXPECT_EQ(Slot(7).target, 50);
}

// Refused, so that no slot ever names a target or definition outside the
// tables; entries after the first negative one are not part of the program.
TEST_F(MotionTables, StartRefusesWhatLiesOutsideTheTables) {
  // Targets run from 0 to 999 and definitions from 0 to 9999, so 1000 and 10000 are the first
  // values refused. A program without steps is refused as well. `slot` is the expected return
  // value, -1 for a refusal.
  const struct {
    int32_t target;
    MotionProgram program;
    int slot;
  } cases[] = {
      {1000, Program({1}), -1},           {-1, Program({1}), -1},    {0, Program({}), -1}, {0, Program({1, 10000}), -1},
      {0, Program({1, 2, -1, 10000}), 0}, {999, Program({9999}), 0},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    EXPECT_EQ(AutoDBStartSlot(c.target, c.program, kZero), c.slot) << c.target << " " << c.program[1];
    EXPECT_EQ(Slot(0).status, c.slot == 0 ? 0x80000003u : 0u);
  }
}

TEST_F(MotionTables, IndexesOutOfRangeReturnZeroAndChangeNothing) {
  // Filled with values the tables don't hold, so a failed get that still wrote to its output would
  // show.
  MotionTarget t{3, 4};
  MotionDef d;
  d.fill(5);
  const std::array<int32_t, kMotionDefParamCount> words{1, 2, 3};
  for (int32_t i : {-1, 1000}) {
    EXPECT_EQ(AutoDBSetTarget(i, 16, 1), 0) << i;
    EXPECT_EQ(AutoDBGetTarget(&t, i), 0) << i;
  }
  for (int32_t i : {-1, 10000}) {
    EXPECT_EQ(AutoDBSetDef(i, 16, words), 0) << i;
    EXPECT_EQ(AutoDBGetDef(&d, i), 0) << i;
  }
  for (int32_t i : {-1, 20}) EXPECT_EQ(AutoDBStopSlot(i), 0) << i;
  EXPECT_EQ(t.kind, 3);
  EXPECT_EQ(t.index, 4);
  EXPECT_EQ(d[0], 5);
  EXPECT_EQ(MotionTargets()[999].kind, 0);
  EXPECT_EQ(Def(9999)[0], 0);

  EXPECT_EQ(AutoDBSetTarget(999, 17, 1499), 1);
  EXPECT_EQ(AutoDBGetTarget(&t, 999), 1);
  EXPECT_EQ(t.kind, 17);
  EXPECT_EQ(t.index, 1499);
  EXPECT_EQ(AutoDBSetDef(9999, 0x2011, words), 1);
  EXPECT_EQ(AutoDBGetDef(&d, 9999), 1);
  // Word 0 is the kind and the parameters follow from word 1, which makes 17 words in all.
  EXPECT_EQ(d, (MotionDef{0x2011, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Slot 19 is empty here: the 1 says that the index is in range, not that a motion was running.
  EXPECT_EQ(AutoDBStopSlot(19), 1);
}

// Refresh adds the two low bits and keeps the rest: 0xA0000000 becomes 0xA0000003, so a step
// already marked done stays marked.
TEST_F(MotionTables, RefreshMarksOnlyActiveSlots) {
  Slot(0).status = kMotionActive | kMotionStepDone;
  Slot(4).status = kMotionActive | kMotionResolve;
  Slot(5).status = kMotionStepDone;  // not active: left alone
  EXPECT_EQ(AutoDBRefresh(), 1);
  EXPECT_EQ(Slot(0).status, 0xA0000003u);
  EXPECT_EQ(Slot(4).status, 0x80000003u);
  EXPECT_EQ(Slot(5).status, 0x20000000u);
  EXPECT_EQ(Slot(1).status, 0u);
}

TEST_F(MotionTables, ResetAndClearZeroAllFourTables) {
  // Both operations must pass the same checks. The second round also relies on the first having
  // emptied slot 0, since the start has to land there again.
  for (int (*op)() : {AutoDBReset, AutoDBClear}) {
    AutoDBSetTarget(10, 16, 5);
    Def(9000)[3] = 7;
    AutoDBStartSlot(10, Program({9000}), kZero);
    MotionSlotRefs()[0].resolved = true;
    EXPECT_EQ(op(), 1);
    EXPECT_EQ(MotionTargets()[10].kind, 0);
    EXPECT_EQ(Def(9000)[3], 0);
    EXPECT_EQ(Slot(0).status, 0u);
    EXPECT_EQ(Slot(0).target, 0);
    EXPECT_FALSE(MotionSlotRefs()[0].resolved);
  }
}

// The running step holds when its own definition has bit 0; the whole
// program holds when any step up to the first negative entry does.
TEST_F(MotionTables, HoldingStepsAndPrograms) {
  // Word 1 of a definition holds its flags. 10 and 12 have bit 0 set, 12 with another bit beside
  // it, and 11 has not. In {11, -1, 10} the 10 lies behind the end marker and doesn't count. Step
  // 8 is past the eight entries, and the last program fills all eight with no end marker.
  const struct {
    MotionProgram program;
    int32_t step;
    bool stepHolds;
    bool programHolds;
  } cases[] = {
      {Program({10, 11}), 0, true, true}, {Program({10, 11}), 1, false, true},
      {Program({11, 12}), 1, true, true}, {Program({11, -1, 10}), 0, false, false},
      {Program({11}), 8, false, false},   {Program({11, 11, 11, 11, 11, 11, 11, 12}), 7, true, true},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    Def(10)[1] = 0x1;
    Def(11)[1] = 0x2;
    Def(12)[1] = 0x10000001;
    ASSERT_EQ(AutoDBStartSlot(0, c.program, kZero), 0);
    Slot(0).step = c.step;
    EXPECT_EQ(MotionSlotHolds(0), c.stepHolds) << c.step;
    EXPECT_EQ(MotionProgramHolds(0), c.programHolds) << c.step;
  }
  // Slot 0 still stands at a holding step from the last case, so only the missing active flag can
  // make this false.
  Slot(0).status = 0;
  EXPECT_FALSE(MotionSlotHolds(0));
  EXPECT_FALSE(MotionSlotHolds(20));
  EXPECT_FALSE(MotionProgramHolds(-1));
}

TEST_F(MotionTables, TextHooksStayInsideTheTables) {
  EXPECT_EQ(MotionStatusWord(-1), nullptr);
  EXPECT_EQ(MotionStatusWord(20), nullptr);
  EXPECT_EQ(MotionProgramOf(20), nullptr);
  EXPECT_EQ(MotionStepOf(20), -1);
  EXPECT_EQ(MotionStepOf(-1), -1);
  EXPECT_EQ(MotionDefFlags(-1), 0u);
  EXPECT_EQ(MotionDefFlags(10000), 0u);
  EXPECT_EQ(StandPartWord(20, 0), nullptr);
  EXPECT_EQ(StandPartWord(-1, 0), nullptr);
  EXPECT_EQ(StandPartWord(0, 16), nullptr);
  EXPECT_EQ(StandPartWord(0, -1), nullptr);
  // Part p of character c is word p + 1 of definition c, so definitions 0 to 19 double as the part
  // records of the 20 characters.
  EXPECT_EQ(StandPartWord(3, 5), &Def(3)[6]);
  EXPECT_EQ(StandPartWord(19, 15), &Def(19)[16]);

  Def(9999)[1] = 0x4000001;
  EXPECT_EQ(MotionDefFlags(9999), 0x4000001u);
  Slot(0).status = kMotionActive;
  // The 1 means started and is not the slot number: the message text test below also gets 1 for a
  // start in slot 0. With the table full the result is 0, where AutoDBStartSlot gives -1.
  EXPECT_EQ(MotionStartForText(61, Program({1000, 1901}), kZero), 1);
  EXPECT_EQ(MotionStatusWord(1), &Slot(1).status);
  EXPECT_EQ(*MotionProgramOf(1), Program({1000, 1901}));
  Slot(1).step = 1;
  EXPECT_EQ(MotionStepOf(1), 1);
  for (int i = 2; i < 20; ++i) Slot(i).status = kMotionActive;
  EXPECT_EQ(MotionStartForText(61, Program({1000}), kZero), 0);
}

// Codes up to the first negative one: part code / 100 takes code mod 100,
// 99 meaning none; parts past 15 are skipped.
TEST_F(MotionTables, PartCodes) {
  // 399 makes part 3 none (-1 in word 4), 7 sets part 0 and 812 sets part 8 to 12 (word 9). 1705
  // and 1600 name parts 17 and 16 and are skipped; 405 comes after the -1 and is not read.
  const int32_t codes[] = {399, 1705, 7, 1599, 1600, 812, -1, 405};
  StoreStandPartCodes(4, codes);
  EXPECT_EQ(Def(4), (MotionDef{0, 7, 0, 0, -1, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, -1}));
  EXPECT_EQ(Def(5), MotionDef{});
  EXPECT_EQ(StandPart(4, 3), -1);
  EXPECT_EQ(StandPart(4, 8), 12);
  EXPECT_EQ(StandPart(20, 0), -1);
  // Definition 20 exists but belongs to no character, so the store must leave it alone.
  StoreStandPartCodes(20, codes);
  EXPECT_EQ(Def(20), MotionDef{});
}

// Filled in as the shell does, the hooks give message text the same parts
// and slots; its \StandS( program never tests part 0.
TEST_F(MotionTables, MessageTextReadsThePartsAndStartsThroughTheHooks) {
  SetHook(&MessageHooks::startMotion, MotionStartForText);
  SetHook(&MessageHooks::motionStatus, MotionStatusWord);
  SetHook(&MessageHooks::motionProgram, MotionProgramOf);
  SetHook(&MessageHooks::motionStep, MotionStepOf);
  SetHook(&MessageHooks::motionDefFlags, MotionDefFlags);
  SetHook(&MessageHooks::standPart, StandPartWord);
  // Part 0 is 0 here, the one value for which the two program builders can differ.
  const int32_t codes[] = {0, 103, 204, 305, 499, 707, 801, 902, 1003, 1104};
  StoreStandPartCodes(6, codes);
  MotionProgram durations;
  const MotionProgram program = StandShowProgram(6, 12, true, &durations);
  const MessageHooks& h = MessageHooksTable();
  EXPECT_EQ(h.startMotion(56, program, durations), 1);
  EXPECT_EQ(*h.motionStatus(0), 0x80000003u);
  EXPECT_EQ(*h.motionProgram(0), program);
  // Cleared before the remaining checks, which call the builders directly and need no hooks.
  ClearHooks<MessageHooks>();
  EXPECT_EQ(program, (MotionProgram{3305, 1007, 1123, 1904, 1020, -1, -1, -1}));
  EXPECT_EQ(durations, (MotionProgram{0, 0, 0, 0, 12, 0, 0, 0}));
  MotionProgram ours;
  // With the flag true, part 0 = 0 replaces the layer's definition by 2000. With false the layer
  // stays 5 + 50 * (4 + 20 * 3 + 2) = 3305, as in the message text's program.
  EXPECT_EQ(StandPartProgram(6, 12, true, &ours), (MotionProgram{2000, 1007, 1123, 1904, 1020, -1, -1, -1}));
  EXPECT_EQ(StandPartProgram(6, 12, false, &ours), program);
  EXPECT_EQ(ours, durations);
}

}  // namespace
}  // namespace emaki::test
