#include "shell/message_loop.h"

#include "seams/frame_clock.h"
#include "shell/frame_pacer.h"
#include "shell/frame_step.h"
#include "shell_fixture.h"

namespace emaki {
namespace {

using test::ShellTest;

// The manual clock moves only when the loop sleeps, as a real one would
// while the program waits, so a loop that polled instead of sleeping would
// never reach its next frame here.
TEST_F(ShellTest, LoopSleepsToEachFrameAndStartsItOnTime) {
  ASSERT_EQ(Start(), 0);
  const int32_t start = static_cast<int32_t>(platform::NowMs());
  Pacer().lastFrameTime = start;
  constexpr int kTurns = 400;
  int frames = 0;
  int32_t worstLateMs = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    const int32_t due = NextFrameDue();
    const int32_t before = Pacer().lastFrameTime;
    ASSERT_TRUE(RunLoopTurn());
    if (Pacer().lastFrameTime == before) continue;
    ++frames;
    worstLateMs = std::max(worstLateMs, Pacer().lastFrameTime - due);
  }
  EXPECT_LE(worstLateMs, 1);
  // One turn sleeps to the deadline, the next runs the frame.
  EXPECT_EQ(frames, kTurns / 2);
  EXPECT_EQ(static_cast<int32_t>(platform::NowMs()) - start, frames * kFramePeriodMs);
  // On time every frame: the quiet period's 63 ticks, then one a frame.
  EXPECT_EQ(GetRegister(20), 63 + (frames - 1));
}

// The frame clock of test plays: a frame each turn with one tick, whether
// the wall clock stood still or a frame took long, and no sleep.
TEST_F(ShellTest, FrameClockRunsOneTickEachFrameWhateverTheWallClockDoes) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  UseFrameClock(true);
  const int32_t ticksBefore = GetRegister(20);
  const uint32_t start = platform::NowMs();
  constexpr int kTurns = 40;
  for (int turn = 0; turn < kTurns; ++turn) {
    ASSERT_TRUE(RunLoopTurn());
    // Every other frame took 200 ms of a busy machine.
    if (turn % 2) platform::AdvanceManualClock(200);
  }
  UseFrameClock(false);
  EXPECT_EQ(GetRegister(20) - ticksBefore, kTurns);
  EXPECT_EQ(platform::NowMs() - start, uint32_t{kTurns / 2 * 200}) << "the loop slept";
}

TEST_F(ShellTest, LoopInFastModeSleepsHalfPeriods) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  FastModeFlag() = 1;
  const int32_t start = static_cast<int32_t>(platform::NowMs());
  Pacer().lastFrameTime = start;
  for (int turn = 0; turn < 20; ++turn) ASSERT_TRUE(RunLoopTurn());
  EXPECT_EQ(static_cast<int32_t>(platform::NowMs()) - start, 10 * kFramePeriodMs / 2);
  EXPECT_EQ(WaitVerticalBlank(), 0);
}

TEST_F(ShellTest, WaitingMessageIsHandledWithoutSleeping) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  Pacer().lastFrameTime = static_cast<int32_t>(platform::NowMs());
  PostWindowMessage({WindowMessage::kInitMenu});
  PostWindowMessage({WindowMessage::kInitMenu});
  const uint32_t before = platform::NowMs();
  ASSERT_TRUE(RunLoopTurn());
  EXPECT_EQ(platform::NowMs(), before) << "the second message still waits";
  ASSERT_TRUE(RunLoopTurn());
  EXPECT_EQ(platform::NowMs(), before + kFramePeriodMs);
}

}  // namespace
}  // namespace emaki
