/*
 * Checks the commands that steer a script: waits, conditional jumps, blocks and loops, and a few
 * that ask the host for something. Scripts record their path in numbered registers, so a value
 * shows which statements ran and how often. A new runner starts with registers at 0, and several
 * cases rely on that. A jump without a wait goes on within the same tick, which is why a single
 * Tick is often enough.
 */
#include "script/flow_commands.h"

#include <gtest/gtest.h>

#include "headless_runner.h"

namespace emaki {
namespace {

using test::HeadlessRunner;

// Ticks until @9 is set by the statement after the wait.
TEST(Flow, WaitCounts) {
  struct Case {
    const char* ticks;
    int runsBeforeItPasses;
  };
  // Wait n holds for n runs and passes on the next, so 3 takes four ticks; 0 and negative counts
  // pass at once.
  const Case cases[] = {{"1", 2}, {"3", 4}, {"0", 1}, {"-4", 1}};
  for (const Case& c : cases) {
    HeadlessRunner r;
    ASSERT_TRUE(r.StartWith(std::string(":s\nWait ") + c.ticks + "\n@9 = 1\nWait 1000\n"));
    int ticks = 0;
    // The limit of 10 ends the test with a failure if the wait does not pass.
    while (r.Reg(9) == 0 && ticks < 10) {
      r.Tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.runsBeforeItPasses) << c.ticks;
  }
}

TEST(Flow, NegativeWaitClearsTheCounter) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nWait -1\n@1 = 1\nWait 100\n"));
  (*r.Object(kMainContextObject))[kWaitCounter] = 500;
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  // One tick counts as 16, so 1600 is a fresh count for Wait 100 and not what was left of the 500.
  EXPECT_EQ((*r.Object(kMainContextObject))[kWaitCounter], 100 * 16);
}

TEST(Flow, IfAndOn) {
  struct Case {
    const char* statement;
    int32_t landed;  // @1 after the statement: 0 none, else the label's number
  };
  const Case cases[] = {
      {"If 1 \"l2\"", 2},
      {"If 0 \"l2\"", 0},
      {"On 0 \"l1\" \"l2\" \"l3\"", 1},
      {"On 2 \"l1\" \"l2\" \"l3\"", 3},
      {"On 3 \"l1\" \"l2\" \"l3\"", 0},  // outside the list
      {"On -1 \"l1\"", 0},
      {"On 1 \"l1\" \"\" \"l3\"", 0},  // an empty label
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    // The Wait after the statement and after each label keeps a case from running on into the next
    // label.
    ASSERT_TRUE(r.StartWith(std::string(":s\n") + c.statement +
                            "\nWait 100\n:l1\n@1 = 1\nWait 100\n:l2\n@1 = 2\nWait 100\n:l3\n@1 = 3\nWait 100\n"));
    r.Tick();
    EXPECT_EQ(r.Reg(1), c.landed) << c.statement;
  }
}

TEST(Flow, If2ElseEndIf) {
  for (int value : {0, 1}) {
    HeadlessRunner r;
    SetRegister(5, value);
    ASSERT_TRUE(r.StartWith(":s\nIf2 @5\n@1 = 1\nElse\n@1 = 2\nEndIf\n@2 = 1\nWait 100\n"));
    r.Tick();
    EXPECT_EQ(r.Reg(1), value ? 1 : 2) << value;
    EXPECT_EQ(r.Reg(2), 1) << value;
  }
}

// Continue just before EndIf goes back to the If2 and tests it again: a while loop.
TEST(Flow, ContinueMakesAWhileLoop) {
  HeadlessRunner r;
  // @1 climbs from 0 to 5 within one tick; at 5 < 5 the If2 fails and control leaves past EndIf.
  ASSERT_TRUE(r.StartWith(":s\nIf2 @1 < 5\n@1 = @1 + 1\nContinue\nEndIf\n@2 = @1\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(2), 5);
}

TEST(Flow, SwitchAndCase) {
  struct Case {
    int32_t value;
    int32_t result;
  };
  for (const Case& c : {Case{1, 10}, Case{2, 20}, Case{7, 0}}) {
    HeadlessRunner r;
    SetRegister(5, c.value);
    // A case does not fall through: value 1 gives 10, not the 20 of the next case. Value 7 matches
    // none and leaves 0.
    ASSERT_TRUE(r.StartWith(":s\nSwitch @5\nCase 1\n@1 = 10\nCase 2\n@1 = 20\nEndSwitch\n@2 = 1\nWait 100\n"));
    r.Tick();
    EXPECT_EQ(r.Reg(1), c.result) << c.value;
    EXPECT_EQ(r.Reg(2), 1) << c.value;
    EXPECT_EQ(SwitchValue(), c.value);
  }
}

// Break searches from block + 1: directly before the EndIf that closes its
// block it finds the next EndIf of that id further on.
TEST(Flow, BreakSkipsTheRecordRightAfterIt) {
  HeadlessRunner r;
  // The jump goes past the first EndIf, so @2 and the whole second If2 are skipped and control
  // resumes at @4.
  ASSERT_TRUE(r.StartWith(":s\nIf2 1\n@1 = 1\nBreak\nEndIf\n@2 = 2\nIf2 1\n@3 = 3\nEndIf\n@4 = 4\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 0);
  EXPECT_EQ(r.Reg(3), 0);
  EXPECT_EQ(r.Reg(4), 4);
}

TEST(Flow, BreakLeavesAnEnclosingBlock) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nIf2 1\n@1 = 1\nBreak\n@2 = 2\nIf2 1\nEndIf\nEndIf\n@3 = 3\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 0);
  EXPECT_EQ(r.Reg(3), 3);
}

TEST(Flow, LoopRunsItsBodyCountTimes) {
  struct Case {
    int count;
    int runs;
  };
  // The count is the total number of runs, and the body stands before its Loop, so a count of 0
  // still runs it once.
  for (const Case& c : {Case{3, 3}, Case{1, 1}, Case{0, 1}}) {
    HeadlessRunner r;
    ASSERT_TRUE(r.StartWith(":top\n@1 = @1 + 1\nLoop " + std::to_string(c.count) + " \"top\"\n@2 = 1\nWait 100\n"));
    r.Tick();
    EXPECT_EQ(r.Reg(1), c.runs) << c.count;
    EXPECT_EQ(r.Reg(2), 1) << c.count;
    EXPECT_EQ((*r.Object(kMainContextObject))[kLoopPosition], 0);
  }
}

TEST(Flow, LoopAtALaterLabel) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\n@9 = 1\n:body\n@1 = @1 + 1\nLoop 4 \"body\"\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 4);
}

// Loop -1 inside the body ends the loop: the Loop at the body's end then
// finds its own label with no passes left and goes on.
TEST(Flow, LoopMinusOneLeavesTheLoop) {
  HeadlessRunner r;
  // The first pass makes @100 1 and Loop 5 goes back; the second makes it 2, Loop -1 clears the
  // count, and Loop 5 lets control through.
  ASSERT_TRUE(
      r.StartWith(":s\n@9 = 1\n:body\n@100 = @100 + 1\nIf2 @100 == 2\nLoop -1 \"body\"\nEndIf\n"
                  "Loop 5 \"body\"\n@2 = 1\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(100), 2);
  EXPECT_EQ(r.Reg(2), 1);
  EXPECT_EQ((*r.Object(kMainContextObject))[kLoopPosition], 0);
  EXPECT_EQ((*r.Object(kMainContextObject))[kLoopCount], 0);
}

TEST(Flow, SkipResetCallsThePacing) {
  HeadlessRunner r;
  static int resets = 0;
  resets = 0;
  SetHook(&ScriptHostHooks::resetFramePacing, [] { ++resets; });
  ASSERT_TRUE(r.StartWith(":s\nSkipReset\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(resets, 1);
}

TEST(Flow, FileExist) {
  HeadlessRunner r;
  r.dir.Write("Dat/table.txt", std::string("x"));
  ASSERT_TRUE(
      r.StartWith(":s\nFileExist 1 0 \"Dat\" \"table\"\nFileExist 2 1 \"Dat\" \"table\"\n"
                  "FileExist 3 0 \"Dat\" \"none\"\nFileExist 4 1 \"Dat\" \"none\"\nWait 100\n"));
  // A nonzero start proves that a missing file writes 0 instead of leaving the register alone.
  SetRegister(4, 9);
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 0x10000);  // found through the kind's table of folders and extensions
  EXPECT_EQ(r.Reg(3), 0);
  EXPECT_EQ(r.Reg(4), 0);
}

TEST(Flow, DebugTMeasuresMilliseconds) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nDebugT 1\nWait 3\nDebugT 2\nWait 100\n"));
  // Wait 3 passes on the fourth tick, three ticks after the first DebugT, which gives 3 * 16 = 48.
  r.RunTicks(5);
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 3 * 16);
}

}  // namespace
}  // namespace emaki
