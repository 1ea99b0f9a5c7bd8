#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <csignal>

#include "headless_runner.h"
#include "platform/quit_signal.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

using test::HeadlessRunner;

TEST(Interpreter, StartMainScriptPointsAtTheFirstLabel) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("@1 = 5\n:first\n@2 = 6\n"));
  const ObjectRecord* main = r.Object(kMainContextObject);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->ScriptName(), "main");
  EXPECT_EQ((*main)[kScriptSlot], -1);
  // The statement before the first label is skipped: "@1 = 5 ;" is 4 instructions.
  EXPECT_EQ((*main)[kInstructionPosition], 4 * 8);
  r.Tick();
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 6);
}

TEST(Interpreter, ScriptWithoutLabelsStartsAtItsCode) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("@1 = 5\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 5);
}

TEST(Interpreter, MissingStartScriptFails) {
  HeadlessRunner r;
  EXPECT_FALSE(r.Start("nothere"));
}

// Wait 3 asks for the statement again on three runs and passes on the
// fourth, re-pushing its operand each tick.
TEST(Interpreter, WaitResumesAtItsStatement) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("@1 = 1\nWait 3\n@2 = 1\n"));
  const int32_t waitPosition = 4 * 8;
  for (int tick = 1; tick <= 3; ++tick) {
    r.Tick();
    EXPECT_EQ(r.Reg(2), 0) << tick;
    EXPECT_EQ((*r.Object(kMainContextObject))[kInstructionPosition], waitPosition) << tick;
    EXPECT_EQ((*r.Object(kMainContextObject))[kWaitCounter], 48 - 16 * (tick - 1)) << tick;
  }
  r.Tick();
  EXPECT_EQ(r.Reg(2), 1);
  EXPECT_EQ(ScriptRun().stack.depth, 0);
}

TEST(Interpreter, RunScriptReportsTheFlagsThatEndedTheTurn) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("Wait 1\n@1 = 1\n"));
  ScriptRun().objectIndex = kMainContextObject;
  ScriptRun().object = r.Object(kMainContextObject);
  ScriptRun().scriptSlot = -1;
  uint32_t flags = 0;
  EXPECT_EQ(RunScript(0, &flags), 0);
  EXPECT_EQ(flags, kResultWaitTick);
}

// A string where a number is expected leaves the preset: Wait "x" waits 0.
TEST(Interpreter, StringOperandLeavesThePreset) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("Wait \"x\"\n@1 = 1\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
}

void EndThread(OperandCursor*) { AddResultFlags(kResultThreadEnded); }

// No command of the interpreter ends the main context, so a stand-in handler
// on a row bound by the scene code does.
TEST(Interpreter, MainContextEndingStopsAllScripts) {
  HeadlessRunner r;
  BindRunHandler(139, EndThread);
  ASSERT_TRUE(r.StartWith("LoadPic 1 2\n@1 = 1\n"));
  EXPECT_EQ(r.Tick(), 1);
  EXPECT_EQ(r.Reg(1), 0);
  ResetCommandHandlers();
}

// CAStop ends only a thread's turn; from the main context it does not.
TEST(Interpreter, CAStopFromTheMainContextGoesOn) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("CAStop -1, 1\n@1 = 1\n"));
  EXPECT_EQ(r.Tick(), 0);
  EXPECT_EQ(r.Reg(1), 1);
}

TEST(Interpreter, StopsWhenTheApplicationStopsRunning) {
  HeadlessRunner r;
  static bool running = true;
  running = false;
  SetHook(&ScriptHostHooks::appRunning, [] { return running; });
  ASSERT_TRUE(r.StartWith("@1 = 1\n"));
  EXPECT_EQ(r.Tick(), 1);
  EXPECT_EQ(r.Reg(1), 0);
}

TEST(Interpreter, PendingLoadRunsFirstAndHoldsEventJumps) {
  HeadlessRunner r;
  static int loads = 0;
  loads = 0;
  SetHook(&ScriptHostHooks::loadRequestedSave, [] { ++loads; });
  r.AddScript("ev", ":go\n@3 = 33\n");
  ASSERT_TRUE(r.StartWith(":start\nForceJump 1 0 0 \"ev\" \"go\" 4\n:idle\nWait 1\nJump \"idle\"\n"));
  r.Tick();
  ScriptRun().saveLoadRequest = kLoadRequestBit | 4;
  r.Tick();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(r.Reg(3), 0);  // the load bit holds the event jump back
  ScriptRun().saveLoadRequest = 4;
  r.Tick();
  EXPECT_EQ(r.Reg(3), 33);
  EXPECT_EQ(ScriptRun().saveLoadRequest, 0u);
  EXPECT_EQ(r.Object(kMainContextObject)->ScriptName(), "ev");
}

// Of this subsystem's gated commands, Wait and CChk do nothing for the
// replayed object, while register commands and operators still run.
TEST(Interpreter, ReplayGate) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith("Wait 5\nCChk 1, -1\nRegSet 2 7\n@3 = 1 + @2\n"));
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  SetRegister(1, 99);
  r.Tick();
  EXPECT_EQ(r.Reg(1), 99);
  EXPECT_EQ(r.Reg(2), 7);
  EXPECT_EQ(r.Reg(3), 8);
  EXPECT_EQ((*r.Object(kMainContextObject))[kWaitCounter], 0);
}

TEST(Interpreter, ReplayAtTarget) {
  HeadlessRunner r;
  static int32_t step = 3;
  SetHook(&ScriptHostHooks::historyReplayStep, [] { return step; });
  ScriptRun().objectIndex = 5;
  ScriptRun().replayObject = 5;
  ScriptRun().replayTargetPage = 3;
  EXPECT_EQ(IsReplayAtTarget(), 0);  // replay bit clear
  ScriptRun().runModeFlags = kRunModeReplay;
  EXPECT_EQ(IsReplayAtTarget(), 1);
  ScriptRun().replayTargetPage = 2;
  EXPECT_EQ(IsReplayAtTarget(), 0);
}

TEST(Interpreter, FullValueStackDropsPushes) {
  HeadlessRunner r;
  ValueStack& stack = ScriptRun().stack;
  for (int i = 0; i < kValueStackSize + 3; ++i) stack.Push(IntValue(i));
  EXPECT_EQ(stack.depth, kValueStackSize);
  EXPECT_EQ(stack.entries[kValueStackSize - 1].value, kValueStackSize - 1);
}

// Thread 1 ends itself; thread 2, which moves into its list position, still
// runs in the same tick.
TEST(Interpreter, EndedThreadIsRemovedAndTheNextRunsInTheSameTick) {
  HeadlessRunner r;
  ASSERT_TRUE(
      r.StartWith(":start\nCAnime 1 \"a\"\nCAnime 2 \"b\"\n:idle\nWait 1\nJump \"idle\"\n"
                  ":a\n@10 = @10 + 1\nCAStop 1 1\n@11 = 1\n"
                  ":b\n@20 = @20 + 1\nWait 100\n"));
  AllocObject(1);
  AllocObject(2);
  r.Tick();
  EXPECT_EQ(r.Reg(10), 1);
  EXPECT_EQ(r.Reg(11), 0);
  EXPECT_EQ(r.Reg(20), 1);
  EXPECT_EQ(Threads().count, 1);
  EXPECT_EQ(Threads().objects[0], 2);
  r.Tick();
  EXPECT_EQ(r.Reg(10), 1);
  EXPECT_EQ(r.Reg(20), 1);
}

// Threads run after the main context in list order, each until it yields.
TEST(Interpreter, ThreadsRunAfterTheMainContextInOrder) {
  HeadlessRunner r;
  ASSERT_TRUE(
      r.StartWith(":start\nCAnime 7 \"t\"\nCAnime 3 \"u\"\n:idle\n@1 = @1 * 10 + 1\nWait 1\nJump \"idle\"\n"
                  ":t\n@1 = @1 * 10 + 7\nWait 1\nJump \"t\"\n"
                  ":u\n@1 = @1 * 10 + 3\nWait 1\nJump \"u\"\n"));
  AllocObject(7);
  AllocObject(3);
  r.Tick();
  EXPECT_EQ(r.Reg(1), 173);
  r.Tick();
  EXPECT_EQ(r.Reg(1), 173173);
}

}  // namespace
}  // namespace emaki

namespace emaki {
namespace {

// A loop without a wait would hold the program for good: once an end is
// asked (here SIGTERM), the turn yields within a bounded number of
// statements, where it stands, and later turns yield at once until the
// shell has taken the end.
TEST(InterpreterQuitCheck, ALoopWithoutAWaitYieldsWhenAnEndIsAsked) {
  test::HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":a\n@1 = @1 + 1\nJump \"a\"\n"));
  platform::InstallQuitSignals();
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(platform::QuitSignalled());
  EXPECT_EQ(r.Tick(), 0);
  const int32_t first = r.Reg(1);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 1 << 15) << "yields within a few checks";
  // Until the shell has taken the end, the next turns yield at once.
  EXPECT_EQ(r.Tick(), 0);
  EXPECT_EQ(r.Reg(1), first);
  EXPECT_TRUE(platform::TakeQuitSignal());
  EXPECT_FALSE(platform::QuitSignalled());
  signal(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace emaki
