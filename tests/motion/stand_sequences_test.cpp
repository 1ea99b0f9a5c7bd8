// The stand-picture sequences of message text over the real motion tables:
// the message hooks are the motion module's own, and the runner's step is
// played by the test (a done step moves on; the last one frees the slot).
#include <vector>

#include "motion_fixture.h"
#include "text/font_ctrl.h"
#include "text/message_hooks.h"

namespace emaki::test {
namespace {

class StandSequences : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    BindTextHandlers();
    saved_ = MessageHooksTable();
    MessageHooks& h = HookStorage<MessageHooks>();
    h.startMotion = MotionStartForText;
    h.motionStatus = MotionStatusWord;
    h.motionProgram = MotionProgramOf;
    h.motionStep = MotionStepOf;
    h.motionDefFlags = MotionDefFlags;
    h.motionAwaitsTarget = MotionSlotAwaitsTarget;
    h.standPart = StandPartWord;
    Def(10)[1] = 0x1;  // holds
    Def(11)[1] = 0;
  }
  void TearDown() override {
    HookStorage<MessageHooks>() = saved_;
    MotionTest::TearDown();
  }
  // What the runner does with a finished step, enough for the waits.
  static void RunnerStep() {
    for (MotionSlot& s : MotionSlots()) {
      if (!(s.status & kMotionActive) || !(s.status & kMotionStepDone)) continue;
      s.status &= ~kMotionStepDone;
      ++s.step;
      if (s.step >= kMotionProgramLength || s.program[s.step] < 0) s = MotionSlot{};
    }
  }
  static void Place(int slot, const MotionProgram& program, int32_t step) {
    Slot(slot).status = kMotionStartStatus;
    Slot(slot).program = program;
    Slot(slot).step = step;
  }
  MessageHooks saved_;
};

TEST_F(StandSequences, StandWWaitsUntilTheRunningStepHolds) {
  Place(3, Program({11, 10}), 0);
  Run("{0 \\StandW()}");
  EXPECT_FALSE(Continued());
  runner.Tick();
  EXPECT_FALSE(Continued());
  Slot(3).step = 1;  // the runner reached the holding step
  runner.Tick();
  EXPECT_TRUE(Continued());
}

// Only the script can set a waiting slot's target: \\StandW( passes over
// it, \\StandE( marks it done as any running step.
TEST_F(StandSequences, AStandWaitPassesOverASlotWaitingForItsTarget) {
  Place(3, Program({11}), 0);
  Slot(3).target = 60;
  HoldRestoredSlotsForTargets();
  Run("{0 \\StandW()}");
  EXPECT_TRUE(Continued());
  Run("{0 \\StandE()}");
  EXPECT_FALSE(Continued());
  EXPECT_NE(Slot(3).status & kMotionStepDone, 0u);
}

TEST_F(StandSequences, StandEFinishesTickByTickUntilNoStepRuns) {
  // Two plain steps, then a program that ends at a holding step.
  Place(0, Program({11, 11}), 0);
  Place(1, Program({11, 10}), 0);
  Run("{0 \\StandE()}");
  for (int tick = 0; tick < 5 && !Continued(); ++tick) {
    EXPECT_NE(Slot(0).status & kMotionStepDone, 0u) << tick;
    RunnerStep();
    runner.Tick();
  }
  EXPECT_TRUE(Continued());
  // Nothing is left for a later \StandW( to wait on.
  EXPECT_EQ(Slot(0).status, 0u);
  EXPECT_EQ(Slot(1).step, 1);
  EXPECT_EQ(Slot(1).status & kMotionStepDone, 0u);
}

TEST_F(StandSequences, StandMFinishesTheSlotItStartedWhenTextComesAtOnce) {
  Place(0, Program({10}), 0);
  Place(1, Program({10}), 0);
  Run("{0 \\StandM(30, 4, 801, 902, 1003, 1104)}");
  EXPECT_EQ(Slot(2).target, 54);
  EXPECT_EQ(Slot(2).program, Program({1123, 1904}));
  EXPECT_EQ(Slot(2).durations, (MotionProgram{0, 30, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slot(2).status, kMotionStartStatus | kMotionFinishRequest);
  EXPECT_EQ(Slot(0).status, kMotionStartStatus);
  EXPECT_EQ(Slot(1).status, kMotionStartStatus);
}

TEST_F(StandSequences, StandMWithANegativeDurationOnlyStoresParts) {
  Run("{0 \\StandM(-1, 4, 801, 902)\\StandM(0, 5, 803)}");
  EXPECT_EQ(Def(4)[9], 1);
  EXPECT_EQ(Def(4)[10], 2);
  // Only the second started, and a duration of 0 asks no finish.
  EXPECT_EQ(Slot(0).target, 55);
  EXPECT_EQ(Slot(0).status, kMotionStartStatus);
  EXPECT_EQ(Slot(1).status, 0u);
}

}  // namespace
}  // namespace emaki::test
