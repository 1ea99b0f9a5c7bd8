#include "script/jumps.h"

#include <gtest/gtest.h>

#include "headless_runner.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

using test::HeadlessRunner;

TEST(Jumps, JumpAndAMissingLabelGoesOn) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nJump \"there\"\n@1 = 1\n:there\n@2 = 2\nJump \"gone\"\n@3 = 3\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Reg(3), 3);  // after the message the next statement runs
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Label gone not found in Script/main.qbs.\n"});
}

TEST(Jumps, ExtJumpMovesIntoAnotherScript) {
  HeadlessRunner r;
  r.AddScript("two", ":a\n@1 = 1\n:b\n@2 = 2\n");
  ASSERT_TRUE(r.StartWith(":s\nExtJump \"nofile\" \"b\"\n@3 = 3\nExtJump \"two\" \"b\"\n@4 = 4\n"));
  (*r.Object(kMainContextObject))[kWaitCounter] = 32;
  r.Tick();
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Reg(3), 3);
  EXPECT_EQ(r.Reg(4), 0);
  const ObjectRecord& main = *r.Object(kMainContextObject);
  EXPECT_EQ(main.ScriptName(), "two");
  EXPECT_EQ(ScriptRun().scriptFile, "two");
  EXPECT_EQ(main[kWaitCounter], 0);  // the jump cleared the script words
}

TEST(Jumps, CallAndReturn) {
  HeadlessRunner r;
  r.AddScript("lib", ":f\n@5 = @5 + 10\nReturn\n");
  ASSERT_TRUE(r.StartWith(":s\nCall \"g\"\n@1 = @5\nExtCall \"lib\" \"f\"\n@2 = @5\nWait 100\n:g\n@5 = 1\nReturn\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 11);
  EXPECT_EQ(CallStackAt(kMainCallStack).depth, 0);
  EXPECT_EQ(r.Object(kMainContextObject)->ScriptName(), "main");
  EXPECT_TRUE(r.boxes.empty());
}

TEST(Jumps, CallStackOverStopsAllScripts) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\n@1 = @1 + 1\nCall \"s\"\n"));
  EXPECT_EQ(r.Tick(), 1);
  EXPECT_EQ(r.Reg(1), 33);  // 32 frames, then the 33rd call fails
  EXPECT_EQ(CallStackAt(kMainCallStack).depth, 32);
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Call stack over.\n"});
}

TEST(Jumps, CallStackUnderStopsAllScripts) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nReturn\n@1 = 1\n"));
  EXPECT_EQ(r.Tick(), 1);
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Call stack under.\n"});
}

// A call frame and an object keep 31 bytes of a script's name: a longer
// name could never be returned to, so it is refused where it is loaded,
// with one line for the name, and a 31-byte name works.
TEST(Jumps, AScriptNameOf32BytesIsRefusedWhereItIsLoaded) {
  HeadlessRunner r;
  const std::string longest(31, 'k');
  const std::string tooLong(32, 'l');
  const std::string callee = ":f\n@5 = @5 + 1\nReturn\n@6 = 1\nWait 100\n";
  r.AddScript(longest, callee);
  r.AddScript(tooLong, callee);
  ASSERT_TRUE(r.StartWith(":s\nExtCall \"" + longest + "\" \"f\"\n@1 = 1\nExtCall \"" + tooLong +
                          "\" \"f\"\n@2 = 1\nExtCall \"" + tooLong + "\" \"f\"\n@3 = 1\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(5), 1);  // only the 31-byte script ran
  EXPECT_EQ(r.Reg(6), 0);  // and no Return went on after itself
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 1);
  EXPECT_EQ(r.Reg(3), 1);
  EXPECT_EQ(r.boxes, (std::vector<std::string>{"ExtLabel file not found.\n", "ExtLabel file not found.\n"}));
  int lines = 0;
  for (const std::string& line : r.log()) lines += line.find(tooLong) != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_FALSE(r.Start(tooLong));
}

// A thread's calls use its own stack: the main context does not see them.
TEST(Jumps, ThreadsHaveTheirOwnCallStack) {
  HeadlessRunner r;
  AllocObject(4);
  ASSERT_TRUE(r.StartWith(":s\nCAnime 4 \"t\"\nWait 1\nCallPop 0 1\nWait 100\n:t\nCall \"f\"\n:f\nWait 100\n"));
  r.RunTicks(2);
  EXPECT_EQ(CallStackAt(0).depth, 1);
  EXPECT_EQ(r.Reg(1), 0);
}

TEST(Jumps, CallSubStoresArguments) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nCallSub \"f\" 300 7 8 9\nCallSub \"f\"\nWait 100\n:f\n@1 = @1 + 1\nReturn\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(300), 7);
  EXPECT_EQ(r.Reg(301), 8);
  EXPECT_EQ(r.Reg(302), 9);
  EXPECT_EQ(r.Reg(1), 2);
  EXPECT_EQ(r.Reg(2100), 0);
}

// A full stack: the log line, then neither push nor jump.
TEST(Jumps, CallSubOnAFullStackLogs) {
  HeadlessRunner r;
  r.AddScript("lib", ":f\n@1 = 99\nReturn\n");
  ASSERT_TRUE(r.StartWith(
      ":s\nCallSub \"f\" 2100 5\n@2 = 2\nExtCallSub \"lib\" \"f\"\n@3 = 3\nWait 100\n:f\n@1 = 1\nReturn\n"));
  CallStackAt(kMainCallStack).depth = kCallStackDepth;
  ScriptRun().scriptFile = "main";
  r.Tick();
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Reg(3), 3);
  EXPECT_EQ(r.Reg(2100), 5);
  EXPECT_EQ(CallStackAt(kMainCallStack).depth, kCallStackDepth);
  EXPECT_EQ(r.log(), (std::vector<std::string>{"CallSub stack overflow in [main].\n",
                                               "ExtCallSub stack overflow in [main].\n"}));
}

// A return point is the instruction after the call command: its statement's
// ";", which then empties the value stack.
TEST(Jumps, CallPopReadsAndRemovesFrames) {
  HeadlessRunner r;
  ASSERT_TRUE(
      r.StartWith(":s\nCall \"f\"\nWait 100\n:f\nCall \"g\"\n:g\nCallPop -1 1 10 20\nCallPop 0 2\n"
                  "CallPop 1 3 30 40\nCallPop 5 4\nWait 100\n"));
  r.Tick();
  const int32_t secondReturn = (3 + 3 + 2) * 8;  // Call "f", Wait 100, then the ";" of Call "g"
  EXPECT_EQ(r.Reg(1), 2);
  EXPECT_EQ(r.Text(10), "main.qbs");
  EXPECT_EQ(r.Reg(20), secondReturn);
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Reg(3), 1);
  EXPECT_EQ(r.Reg(40), secondReturn);
  EXPECT_EQ(r.Reg(4), 0);
}

TEST(Jumps, GetLabelAndGetExtLabel) {
  HeadlessRunner r;
  r.AddScript("lib", "Wait 1\n:f\nWait 1\n");
  ASSERT_TRUE(
      r.StartWith(":s\nGetLabel \"t\" 10 1\nGetLabel \"none\" 10 2\nGetExtLabel \"lib\" \"f\" 3\n"
                  "GetExtLabel \"lib\" \"g\" 4\nWait 100\n:t\n"));
  SetRegister(2, 77);
  r.Tick();
  EXPECT_EQ(r.Text(10), "main.qbs");
  EXPECT_EQ(r.Reg(1), 23 * 8);  // :t after 23 instructions
  EXPECT_EQ(r.Reg(2), -1);
  EXPECT_EQ(r.Reg(3), 3 * 8);
  EXPECT_EQ(r.Reg(4), -1);
  EXPECT_TRUE(r.boxes.empty());
}

TEST(Jumps, CallPushThenReturn) {
  HeadlessRunner r;
  r.AddScript("lib", ":f\n@1 = 1\n:g\n@2 = 2\nWait 100\n");
  ASSERT_TRUE(r.StartWith(":s\nGetExtLabel \"lib\" \"g\" 9\nCallPush \"lib\", @9\nReturn\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Object(kMainContextObject)->ScriptName(), "lib");
}

TEST(Jumps, ClrRetEmptiesEveryStack) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nClrRet\nWait 100\n"));
  for (int s = 0; s < kCallStackCount; ++s) CallStackAt(s).depth = 3;
  r.Tick();
  for (int s = 0; s < kCallStackCount; ++s) EXPECT_EQ(CallStackAt(s).depth, 0) << s;
}

// Connect from a thread moves the main context; the thread goes on.
TEST(Jumps, ConnectFromAThreadMovesTheMainContext) {
  HeadlessRunner r;
  AllocObject(2);
  r.AddScript("next", "@8 = 1\n:first\n@1 = @1 + 1\nWait 100\n");
  ASSERT_TRUE(r.StartWith(":s\nCAnime 2 \"t\"\nWait 1\n@3 = 3\n:t\nConnect \"next\"\n@2 = 2\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Object(kMainContextObject)->ScriptName(), "next");
  EXPECT_EQ(ScriptRun().scriptFile, "next");
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(3), 0);
  EXPECT_EQ(r.Reg(8), 0);
}

TEST(Jumps, ConnectFromTheMainContext) {
  HeadlessRunner r;
  r.AddScript("next", ":first\n@1 = 1\nWait 100\n");
  ASSERT_TRUE(r.StartWith(":s\nConnect \"nothing\"\n@2 = 2\nConnect \"next\"\n@3 = 3\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 2);
  EXPECT_EQ(r.Reg(3), 0);
}

// A reserved jump waits for the object's WaitR; with an empty script name it
// goes into CurrentScriptFile, the script the main context last entered.
TEST(Jumps, ReserveJumpIsTakenAtWaitR) {
  HeadlessRunner r;
  r.AddScript("next", ":first\nReserveJump 1, -1, \"\", \"go\"\nWaitR 5\n@3 = 1\n:go\n@1 = 1\nWaitR 2\n@4 = 4\n");
  ASSERT_TRUE(r.StartWith(":s\nConnect \"next\"\n"));
  r.Tick();
  EXPECT_EQ(ScriptRun().scriptFile, "next");
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(3), 0);
  EXPECT_EQ(ReservedJumpAt(0).kind, 0);  // cleared when taken
  r.RunTicks(2);
  EXPECT_EQ(r.Reg(4), 4);  // without an entry WaitR waits like Wait
}

TEST(Jumps, ReservedCallReturnsAfterWaitR) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nReserveJump 2, -1, \"main\", \"f\"\nWaitR 5\n@2 = @1\nWait 100\n:f\n@1 = 7\nReturn\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(2), 7);
  EXPECT_TRUE(r.boxes.empty());
}

TEST(Jumps, ReserveJumpClearing) {
  HeadlessRunner r;
  ASSERT_TRUE(
      r.StartWith(":s\nReserveJump 1, 5, \"a\", \"b\"\nReserveJump 1, 6, \"a\", \"b\"\nReserveJump 2, 5, \"c\", \"d\"\n"
                  "Wait 1\nReserveJump 0, 5\nWait 1\nReserveJump 0, -2\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(ReservedJumpAt(0).kind, 2);  // the entry of object 5 is reused
  EXPECT_EQ(ReservedJumpAt(0).script, "c");
  EXPECT_EQ(ReservedJumpAt(1).object, 6);
  r.Tick();
  EXPECT_EQ(ReservedJumpAt(0).kind, 0);
  EXPECT_EQ(ReservedJumpAt(1).kind, 1);
  r.Tick();
  EXPECT_EQ(ReservedJumpAt(1).kind, 0);
}

// The 31 bytes of a reserved script name never end in half a character.
TEST(Jumps, ReservedScriptNameKeepsWholeCharacters) {
  HeadlessRunner r;
  std::string name;
  for (int i = 0; i < 16; ++i) name += "\x82\xA0";  // 32 bytes
  ASSERT_TRUE(r.StartWith(":s\nReserveJump 1, 5, \"" + name + "\", \"b\"\nReserveJump 1, 6, \"a" + name +
                          "\", \"b\"\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(ReservedJumpAt(0).script, name.substr(0, 30));
  EXPECT_EQ(ReservedJumpAt(1).script, "a" + name.substr(0, 30));
}

TEST(Jumps, ForceJumpModes) {
  HeadlessRunner r;
  ASSERT_TRUE(
      r.StartWith(":s\nForceJump 1 3 77 \"ev\" \"go\" 0x30 1 2 3\nWait 1\nForceJump 0 3\nWait 1\n"
                  "ForceJump 2 3\nForceJump 1 8 0 \"x\" \"y\" 1\nWait 100\n"));
  r.Tick();
  const PendingEventJump& e = PendingEventJumpAt(3);
  EXPECT_EQ(e.object, kMainContextObject);
  EXPECT_EQ(e.script, "ev");
  EXPECT_EQ(e.label, "go");
  EXPECT_EQ(e.eventBits, 0x30u);
  EXPECT_EQ(e.values[2], 3);
  r.AddScript("ev", ":go\n@1 = 1\nWait 100\n");
  r.Tick();
  EXPECT_EQ(ScriptRun().saveLoadRequest, 0x30u);
  ScriptRun().saveLoadRequest = 0;  // not fired yet: keep the main script
  r.Tick();
  EXPECT_EQ(PendingEventJumpAt(3).eventBits, 0u);
}

// An event jump names the object by the script's base name, as ExtJump
// and the start do, however the jump spelled it.
TEST(Jumps, AnEventJumpNamesItsScriptAsAJumpDoes) {
  HeadlessRunner r;
  r.AddScript("ev", ":go\n@1 = 1\nWait 100\n");
  ASSERT_TRUE(r.StartWith(":s\nForceJump 1 3 77 \"ev.qbs\" \"go\" 0x30\nForceJump 0 3\nWait 100\n"));
  r.Tick();
  r.Tick();
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Object(kMainContextObject)->ScriptName(), "ev");
}

}  // namespace
}  // namespace emaki
