#include "shell/message_loop.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// A page waiting for a click in window 30; then a count of ticks in
// register 22, a tick at a time.
constexpr const char* kWaitingPage =
    ":s\n"
    "SMake 10, 400, 100, 0\n"
    "CMake 30, 10, 0, 0, 400, 100, 0, 400, 0, 30\n"
    "CShow 30, 1\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    "{30 \\p}\n"
    "@21 = 1\n"
    ":count\n"
    "@22 = @22 + 1\n"
    "Wait 1\n"
    "Jump \"count\"\n";

constexpr int kTurnBound = 100000;

// What a play of the waiting page shows, from the frame after which the
// page stands still (F0) to the frame that takes the click 60 frames later.
struct WaitingPlay {
  int32_t idleFrame = 0;        // F0
  int64_t ticksRunWaiting = 0;  // from F0 to the click's frame, that one included
  int64_t ticksPassedWaiting = 0;
  int framesWhileWaiting = 0;   // frames run before the click's frame
  int32_t clickedRegister = 0;  // @21 after the click's frame
  int32_t counted = 0;          // @22 some frames after the click
  int64_t ticksPassedAtEnd = 0;
  uint32_t clockAtEnd = 0;
  int32_t lastFrameTime = 0;
  int ringIndex = 0;
  std::vector<int32_t> ring;
};

class IdleLoopTest : public test::ShellTest {
 protected:
  void TearDown() override {
    AllowIdleSleep(true);
    ShellTest::TearDown();
  }

  // Turns until `done`, the manual clock moving only as the loop sleeps.
  template <typename Done>
  void RunUntil(Done done) {
    for (int turn = 0; turn < kTurnBound && !done(); ++turn) ASSERT_TRUE(RunLoopTurn());
    ASSERT_TRUE(done()) << "not reached within " << kTurnBound << " turns";
  }
  void PushMouse(platform::InputEventKind kind) {
    platform::InputEvent event;
    event.kind = kind;
    event.code = 0;
    event.x = 100;
    event.y = 100;
    platform::PushInputEvent(event);
  }

  // With idle sleep on, F0 is where the loop first sleeps; with it off the
  // play runs every frame up to the F0 of an idle play.
  WaitingPlay Play(bool idle, int32_t idleFrame) {
    WaitingPlay play;
    AllowIdleSleep(idle);
    EXPECT_EQ(Start(kWaitingPage), 0);
    Pacer().lastFrameTime = static_cast<int32_t>(platform::NowMs());
    if (idle) {
      RunUntil([] { return LoopIdle(); });
      play.idleFrame = Pacer().lastFrameTime;
    } else {
      play.idleFrame = idleFrame;
      RunUntil([&] { return Pacer().lastFrameTime >= idleFrame; });
    }
    EXPECT_EQ(Pacer().lastFrameTime, play.idleFrame);
    const int64_t run0 = TicksRun();
    const int64_t passed0 = TicksPassed();
    const uint32_t clickAt = static_cast<uint32_t>(play.idleFrame) + 60 * kFramePeriodMs;
    int32_t lastFrame = Pacer().lastFrameTime;
    RunUntil([&] {
      if (Pacer().lastFrameTime != lastFrame) ++play.framesWhileWaiting;
      lastFrame = Pacer().lastFrameTime;
      return platform::NowMs() >= clickAt;
    });
    EXPECT_EQ(platform::NowMs(), clickAt);
    PushMouse(platform::InputEventKind::kMouseButtonDown);
    RunUntil([&] { return TicksRun() > run0 + play.ticksRunWaiting && TicksPassed() > passed0 + 59; });
    play.ticksRunWaiting = TicksRun() - run0;
    play.ticksPassedWaiting = TicksPassed() - passed0;
    play.clickedRegister = GetRegister(21);
    PushMouse(platform::InputEventKind::kMouseButtonUp);
    const uint32_t endAt = clickAt + 30 * kFramePeriodMs;
    RunUntil([&] { return platform::NowMs() >= endAt && Pacer().lastFrameTime == static_cast<int32_t>(endAt); });
    play.counted = GetRegister(22);
    play.ticksPassedAtEnd = TicksPassed();
    play.clockAtEnd = platform::NowMs();
    play.lastFrameTime = Pacer().lastFrameTime;
    play.ringIndex = Pacer().ringIndex;
    play.ring.assign(Pacer().lateness.begin(), Pacer().lateness.end());
    return play;
  }
};

// A page that waits for a click sleeps through its frames, and the ticks it
// slept through still count: the click lands on the same tick, and the
// script that counts ticks after it counts the same as with every frame run.
TEST_F(IdleLoopTest, WaitingPageSleepsAndItsTicksStillPass) {
  const WaitingPlay idle = Play(true, 0);
  ShellTest::TearDown();
  ShellTest::SetUp();
  const WaitingPlay every = Play(false, idle.idleFrame);

  // Sixty frames of 16 ms waited: the sleeping play ran only the click's tick.
  EXPECT_EQ(every.framesWhileWaiting, 59);
  EXPECT_EQ(every.ticksRunWaiting, 60);
  EXPECT_EQ(idle.framesWhileWaiting, 0);
  EXPECT_EQ(idle.ticksRunWaiting, 1);
  EXPECT_EQ(idle.ticksPassedWaiting, 60);
  EXPECT_EQ(every.ticksPassedWaiting, 60);
  EXPECT_EQ(idle.clickedRegister, 1);
  EXPECT_EQ(every.clickedRegister, 1);
  // After the click, the same game time, tick for tick.
  EXPECT_GT(every.counted, 20);
  EXPECT_EQ(idle.counted, every.counted);
  EXPECT_EQ(idle.ticksPassedAtEnd, every.ticksPassedAtEnd);
  EXPECT_EQ(idle.clockAtEnd, every.clockAtEnd);
  EXPECT_EQ(idle.lastFrameTime, every.lastFrameTime);
  EXPECT_EQ(idle.ringIndex, every.ringIndex);
  EXPECT_EQ(idle.ring, every.ring);
}

// While the page sleeps, a window message or a key still wakes it at once:
// the frame that takes it runs on the next frame time, not at the next wake.
TEST_F(IdleLoopTest, AnEventWakesTheSleepingPage) {
  ASSERT_EQ(Start(kWaitingPage), 0);
  Pacer().lastFrameTime = static_cast<int32_t>(platform::NowMs());
  RunUntil([] { return LoopIdle(); });
  const int32_t idleFrame = Pacer().lastFrameTime;
  // One wake with nothing come: still asleep, no frame.
  ASSERT_TRUE(RunLoopTurn());
  EXPECT_TRUE(LoopIdle());
  EXPECT_EQ(Pacer().lastFrameTime, idleFrame);
  EXPECT_EQ(platform::NowMs(), static_cast<uint32_t>(idleFrame) + kIdleWakeMs);
  const int64_t run = TicksRun();
  test::PushKeyDown(kKeyReturn);
  ASSERT_TRUE(RunLoopTurn());
  EXPECT_FALSE(LoopIdle());
  RunUntil([&] { return TicksRun() > run; });
  EXPECT_EQ(Pacer().lastFrameTime, idleFrame + static_cast<int32_t>(kIdleWakeMs));
  EXPECT_EQ(TicksPassed() - TicksRun(), static_cast<int64_t>(kIdleWakeMs) / kFramePeriodMs - 1);
}

// What keeps a page awake: each of these changes what a script reads or the
// screen shows at coming ticks, so every frame runs one tick; beside them
// pages that wait the same way and sleep.
struct AwakeCase {
  const char* name;
  std::string script;
  bool awake = true;
  bool softwareCursor = false;
};

std::vector<uint8_t> SilentWav(uint32_t milliseconds) {
  const uint32_t rate = 8000;
  const uint32_t bytes = rate * milliseconds / 1000;
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put(36 + bytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate, 4);
  put(1, 2);
  put(8, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(bytes, 4);
  out.insert(out.end(), bytes, 128);
  return out;
}

class AwakePageTest : public IdleLoopTest, public ::testing::WithParamInterface<AwakeCase> {};

constexpr int64_t kFramesWatched = 60;

const std::string kWindow =
    ":s\nSMake 10, 400, 100, 0\nCMake 30, 10, 0, 0, 400, 100, 0, 400, 0, 30\nCShow 30, 1\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n";

TEST_P(AwakePageTest, RunsEveryFrame) {
  const AwakeCase& c = GetParam();
  dir.Write("Sound/long.wav", SilentWav(5000));
  ASSERT_EQ(Start(c.script), 0);
  Pacer().lastFrameTime = static_cast<int32_t>(platform::NowMs());
  if (c.softwareCursor) CursorShownFlag() = 1;
  const uint32_t settled = platform::NowMs() + 20 * kFramePeriodMs;
  RunUntil([&] { return platform::NowMs() >= settled; });
  const int64_t run0 = TicksRun();
  const int64_t passed0 = TicksPassed();
  const int32_t frame0 = Pacer().lastFrameTime;
  const uint32_t end = platform::NowMs() + kFramesWatched * kFramePeriodMs;
  bool slept = false;
  RunUntil([&] {
    slept = slept || LoopIdle();
    return platform::NowMs() >= end;
  });
  // A key wakes it; the frame that takes the key is the last counted.
  test::PushKeyDown(kKeyReturn);
  const int64_t runBeforeKey = TicksRun();
  RunUntil([&] { return TicksRun() > runBeforeKey; });
  const int64_t frames = (Pacer().lastFrameTime - frame0) / kFramePeriodMs;
  EXPECT_EQ(slept, !c.awake);
  EXPECT_GT(frames, kFramesWatched);
  // One tick a frame on the clock, run or slept through.
  EXPECT_EQ(TicksPassed() - passed0, frames);
  EXPECT_EQ(TicksRun() - run0, c.awake ? frames : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AwakePageTest,
    ::testing::Values(
        // A thread moves an object each tick while the page waits.
        AwakeCase{"MovingObject", kWindow + "SMake 11, 8, 8, 0\nCMake 1, 11, 0, 0, 8, 8, 0, 0, 0, 5\nCShow 1, 1\n"
                                            "CAnime 1, \"walk\"\n{30 \\p}\n:end\nWait 1\nJump \"end\"\n"
                                            ":walk\n@30 = @30 + 1\nCPos 1, @30 % 700, 10\nWait 1\nJump \"walk\"\n"},
        // Text typed a character at a time (100 ms each) before the page wait.
        AwakeCase{"Typewriter", kWindow + "{30 \\TextWait(100)abcdefghijklmnopqrstuvwxyz\\p}\n"},
        // A timed wait.
        AwakeCase{"TimedWait", kWindow + "{30 }\nWait 1000\n{30 \\p}\n"},
        // The software cursor, drawn anew every frame, over a waiting page.
        AwakeCase{"SoftwareCursor", kWindow + "SMake 998, 64, 64, 0\nSMake 999, 64, 64, 0\n{30 \\p}\n", true, true},
        // A sound whose end a script can read plays on.
        AwakeCase{"SoundThatEnds", kWindow + "PcmPlay 3, \"long\", -1, -1, 100, 100\n{30 \\p}\n"},
        // The same page with nothing else: it sleeps.
        AwakeCase{"StillPage", kWindow + "{30 \\p}\n", false},
        // A looping sound has no end to read: it sleeps.
        AwakeCase{"LoopingSound", kWindow + "PcmPlay 3, \"long\", 0, -1, 100, 100\n{30 \\p}\n", false},
        // A thread that ended, and the main script past its last statement.
        AwakeCase{"EndedScripts",
                  kWindow + "SMake 11, 8, 8, 0\nCMake 1, 11, 0, 0, 8, 8, 0, 0, 0, 5\nCAnime 1, \"once\"\n{30 "
                            "\\p}\n:once\n@40 = 1\n",
                  false}),
    [](const ::testing::TestParamInfo<AwakeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emaki
