#include "shell/frame_step.h"

#include "shell/frame_pacer.h"
#include "shell/pending_services.h"
#include "shell_fixture.h"

namespace emaki {
namespace {

using test::ShellTest;

constexpr int kDecideKey = kKeyReturn;

TEST_F(ShellTest, FirstFrameRunsTheQuietPeriodThenOneTick) {
  ASSERT_EQ(Start(), 0);
  // Held from before the first frame: its press is swallowed by the quiet period.
  test::PushKeyDown(kDecideKey);
  EXPECT_EQ(StepFrame(1), 0);
  EXPECT_EQ(GetRegister(20), kCatchUpTicks + 1);
  EXPECT_EQ(kCatchUpTicks, 62);
  EXPECT_EQ(FrameStep().catchUpCounter, 0);
  EXPECT_EQ(GetButtonMasks().words.pressed, 0u);
  EXPECT_EQ(Pacer().lastTicks, 63);
  EXPECT_EQ(FramePresentedFlag(), 1);
  // Later frames run what they are asked.
  const int cases[] = {1, 3, 8};
  for (int ticks : cases) {
    const int32_t before = GetRegister(20);
    EXPECT_EQ(StepFrame(ticks), 0);
    EXPECT_EQ(GetRegister(20) - before, ticks);
    EXPECT_EQ(FrameTickCount(), ticks);
  }
}

TEST_F(ShellTest, QuietPeriodWhateverTheAskedCount) {
  for (int asked : {1, 5, 8}) {
    TearDown();
    SetUp();
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(StepFrame(asked), 0);
    EXPECT_EQ(GetRegister(20), 63) << asked;
  }
}

TEST_F(ShellTest, ReactivationStartsAnotherQuietPeriod) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  GameWindowProc({WindowMessage::kActivateApp, 0});
  StepFrame(1);
  test::PushKeyDown(kDecideKey);
  GameWindowProc({WindowMessage::kActivateApp, 1});
  const int32_t before = GetRegister(20);
  StepFrame(1);
  EXPECT_EQ(GetRegister(20) - before, 63);
  EXPECT_EQ(GetButtonMasks().words.pressed, 0u);
}

// Where no window manager gives the focus, the window takes it with the
// click on it: that click is the player's first input, not one to clear.
TEST_F(ShellTest, ReactivationByTheInputBeingReadKeepsThatInput) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  GameWindowProc({WindowMessage::kActivateApp, 0});
  StepFrame(1);
  test::PushKeyDown(kDecideKey);
  GameWindowProc({WindowMessage::kActivateApp, 1, 1});
  const int32_t before = GetRegister(20);
  StepFrame(1);
  EXPECT_EQ(GetRegister(20) - before, 1);
  EXPECT_NE(GetButtonMasks().words.pressed, 0u);
}

TEST_F(ShellTest, ZeroTicksStillComposes) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  const uint64_t shown = platform::ShownScreenPresentCount();
  const int32_t before = GetRegister(20);
  FramePresentedFlag() = 0;
  EXPECT_EQ(StepFrame(0), 0);
  EXPECT_EQ(GetRegister(20), before);
  // Nothing changed: nothing presented, but the frame counts as presented.
  EXPECT_EQ(platform::ShownScreenPresentCount(), shown);
  EXPECT_EQ(FramePresentedFlag(), 1);
}

TEST_F(ShellTest, EndTicksEarlyDrawsAfterTheCurrentTick) {
  // As IPageEnd sets it during the first of 8 ticks.
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  const int32_t before = GetRegister(20);
  EndTicksEarly() = 1;
  EXPECT_EQ(StepFrame(8), 0);
  EXPECT_EQ(GetRegister(20) - before, 1);
  EXPECT_EQ(EndTicksEarly(), 0);
}

TEST_F(ShellTest, QuitRequestClosesAtTheNextTick) {
  // Set at the 63rd tick, the last of the first frame.
  ASSERT_EQ(Start(":s\nWait 62\n@10 = 1\nWait 100\n"), 0);
  EXPECT_EQ(StepFrame(1), 0);
  EXPECT_EQ(GetRegister(10), 1);
  EXPECT_EQ(Shell().quitPosted, 0);
  EXPECT_EQ(StepFrame(1), 1);
  EXPECT_EQ(Shell().appClosing, 1);
  EXPECT_FALSE(Shell().mainWindow);
  EXPECT_FALSE(platform::GameWindowExists());
  EXPECT_EQ(Shell().closeSequencePending, 0);
  EXPECT_EQ(Shell().quitPosted, 1);
}

TEST_F(ShellTest, FullRedrawRequestClearedAfterTheFrame) {
  ASSERT_EQ(Start(), 0);
  FullRedrawRequest() = 1;
  StepFrame(1);
  EXPECT_EQ(FullRedrawRequest(), 0);
}

TEST_F(ShellTest, LostDisplayIsMadeAgainAtTheNextTick) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  FillSurface(1001, nullptr, 0xFF336699u);
  DisplayLost() = 1;
  StepFrame(1);
  EXPECT_EQ(DisplayLost(), 0);
  EXPECT_EQ(Shell().modeSwitching, 0);
  const SurfaceRecord* page = SurfaceSlot(1001);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(LockSurfaceSlot(1001, 1))[0], 0xFF336699u);
  LockSurfaceSlot(1001, 0);
  EXPECT_EQ(platform::ShownScreen()[0], 0xFF336699u);
}

// The expression functions read the tick's input as the input commands do.
TEST_F(ShellTest, InputFunctionsSeeTheHeldWordOfTheTick) {
  ASSERT_EQ(Start(":s\n@21 = %PADALL\nKeyStsGet 9, 22\n@23 = %MouseX\n@24 = %MouseY\nWait 1\nJump \"s\"\n"), 0);
  StepFrame(1);
  test::PushKeyDown(kDecideKey);
  StepFrame(1);
  EXPECT_NE(GetRegister(22), 0);
  EXPECT_EQ(GetRegister(21), GetRegister(22));
  EXPECT_EQ(GetRegister(23), 400);
  EXPECT_EQ(GetRegister(24), 300);
}

}  // namespace
}  // namespace emaki
