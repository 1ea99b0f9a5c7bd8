// Scripts and message text waiting on motions with the runner going every
// tick after the scripts, as the frame step does: a wait ends in the tick
// after the program's last step, never before and never not at all.
#include "sim/motion_commands.h"
#include "sim/motion_runner.h"
#include "sim/motion_tables.h"
#include "text/message_test_util.h"

namespace emaki::test {
namespace {

constexpr int kStand = 60;  // object of character 0 (target 50)

class MotionScripts : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    ResetMotionTables();
    BindMotionCommands();
    saved_ = MessageHooksTable();
    MessageHooks& h = MessageHooksTable();
    h.startMotion = MotionStartForText;
    h.motionStatus = MotionStatusWord;
    h.motionProgram = MotionProgramOf;
    h.motionStep = MotionStepOf;
    h.motionDefFlags = MotionDefFlags;
    h.standPart = StandPartWord;
    AutoDBSetTarget(kStandTargetBase, kMotionTargetObject, kStand);
    ObjectRecord& o = *AllocObject(kStand);
    o[kPosX] = 400;
    o[kPosY] = 300;
    o[kPosZ] = 100;
    o.SetFloat(kScaleX, 1.0f);
    o.SetFloat(kScaleY, 1.0f);
  }
  void TearDown() override {
    MessageHooksTable() = saved_;
    ResetMotionTables();
    MessageTest::TearDown();
  }
  static void Def(int index, int32_t kind, uint32_t flags, std::initializer_list<int32_t> params = {}) {
    std::array<int32_t, kMotionDefParamCount> words{};
    words[0] = static_cast<int32_t>(flags);
    std::copy(params.begin(), params.end(), words.begin() + 1);
    AutoDBSetDef(index, kind, words);
  }
  static bool AnyActive() {
    for (const MotionSlot& m : MotionSlots())
      if (m.status & kMotionActive) return true;
    return false;
  }
  // Ticks until register `reg` is 1: the tick it became 1 and the last
  // tick in which the runner freed the last active slot (0 when never).
  struct Timing {
    int continued = 0;
    int freed = 0;
  };
  Timing RunUntilSet(int reg, int maxTicks) {
    Timing timing;
    for (int tick = 1; tick <= maxTicks && timing.continued == 0; ++tick) {
      runner.Tick();
      if (runner.Reg(reg) == 1) timing.continued = tick;
      const bool before = AnyActive();
      AutoDBRunFrame(1, -1);
      if (before && !AnyActive()) timing.freed = tick;
    }
    return timing;
  }

 private:
  MessageHooks saved_;
};

TEST_F(MotionScripts, StandWContinuesInTheTickAfterTheLastStep) {
  // Pose 1000 sets the current values, 1900 does nothing known, and 1020
  // moves for the duration that \StandS( gives it while the text is typed.
  Def(1000, kMotionSetCurrent, 0, {100, 0, 0, 100, 0});
  Def(1900, 0, 0);
  Def(1020, kMotionMove3D, 0, {100, 0, 60, 0, 100, 5});
  ASSERT_TRUE(Start("{5 \\TextWait(16)\\StandS(6, 0, 399)\\StandW()}"));
  const Timing timing = RunUntilSet(100, 40);
  EXPECT_GE(timing.freed, 6);  // the move's sixth tick
  ASSERT_GT(timing.continued, 0) << "never continued";
  EXPECT_EQ(timing.continued, timing.freed + 1);
  EXPECT_EQ(GetObject(kStand)->words[kPosX], 60 + 400);
}

TEST_F(MotionScripts, StandMEasesThePoseAndStandWWaitsForIt) {
  Def(1000, kMotionSetCurrent, 0, {100, -40, 0, 100, 3});
  Def(1900, kMotionMoveToCurrent, 0, {1});
  GetObject(kStand)->words[kWorkWords] = 400;
  GetObject(kStand)->words[kWorkWords + 1] = 300;
  ASSERT_TRUE(Start("{5 \\TextWait(16)\\StandM(8, 0, 399)\\StandW()}"));
  const Timing timing = RunUntilSet(100, 40);
  EXPECT_GE(timing.freed, 8);
  EXPECT_EQ(timing.continued, timing.freed + 1);
  EXPECT_EQ(GetObject(kStand)->words[kPosX], 360);
  EXPECT_EQ(GetObject(kStand)->words[kDrawPriority], 3);
}

TEST_F(MotionScripts, TwentyOneProgramsOneAfterAnotherAllRun) {
  // Target 5: registers 1000 on; definition 30 moves their depth to 200.
  Def(30, kMotionMove3D, 0, {100, 0, 0, 0, 200, 1});
  SetRegister(1000 + kPosZ, 100);
  ASSERT_TRUE(runner.StartWith(
      ":s\nAutoDBCtrl -1, 256, 5, 0, 1000\n@202 = 0\n:again\n@1008 = 100\nAutoDBCtrl 201, 768, 3, 5, 30\n"
      "@202 = @202 + @201\nAutoDBCtrl -1, 832, -1\nLoop 21 \"again\"\n@100 = 1\nWait 100000\n"));
  const Timing timing = RunUntilSet(100, 21 * 5);
  ASSERT_GT(timing.continued, 0);
  EXPECT_EQ(runner.Reg(202), 21);  // every start found a free slot
  EXPECT_EQ(runner.Reg(1000 + kPosZ), 200);
  EXPECT_FALSE(AnyActive());
  EXPECT_GE(timing.continued, 21 * 3);
}

TEST_F(MotionScripts, WaitAndFinishReturnWhenTheMotionsEnd) {
  Def(31, kMotionMove3D, 0, {100, 0, 0, 0, 300, 1});
  ASSERT_TRUE(
      runner.StartWith(":s\nAutoDBCtrl -1, 256, 50, 16, 60\nAutoDBCtrl 201, 768, 7, 50, 31\n"
                       "AutoDBCtrl -1, 832, -1\n@100 = 1\nWait 100000\n"));
  const Timing wait = RunUntilSet(100, 30);
  EXPECT_EQ(wait.freed, 7);
  EXPECT_EQ(wait.continued, 8);

  // A step of 0 ticks, then one of 100: 833 ends them a tick after another.
  SetRegister(100, 0);
  ResetMotionTables();
  Def(32, kMotionMove3D, kMotionDefEndJumpsToEnd, {100, 0, 20, 0, 150, 2});
  runner.AddScript("finish",
                   ":s\nAutoDBCtrl -1, 256, 50, 16, 60\nAutoDBCtrl 201, 768, 100, 50, 32, 32\n"
                   "AutoDBCtrl -1, 833, -1\n@100 = 1\nWait 100000\n");
  ASSERT_TRUE(runner.Start("finish"));
  const Timing finish = RunUntilSet(100, 300);
  ASSERT_GT(finish.continued, 0);
  EXPECT_LE(finish.continued, 4);
  EXPECT_FALSE(AnyActive());
  EXPECT_EQ(GetObject(kStand)->words[kPosZ], 150);
  EXPECT_EQ(GetObject(kStand)->words[kPosX], 20 * 100 / 150 + 400);
}

}  // namespace
}  // namespace emaki::test
