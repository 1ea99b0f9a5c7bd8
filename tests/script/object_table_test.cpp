#include "script/object_table.h"

#include <gtest/gtest.h>

#include <bit>

#include "headless_runner.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

using test::HeadlessRunner;

TEST(ObjectTable, NewObjectDefaults) {
  HeadlessRunner r;
  const ObjectRecord* o = AllocObject(12);
  ASSERT_NE(o, nullptr);
  struct Word {
    int word;
    int32_t value;
  };
  const Word defaults[] = {
      {kTargetSurface, 1001},
      {kGroupMaskA, -1},
      {kGroupMaskB, -1},
      {kDrawFlags, 0x10003},
      {kPositionScale, 0x3F800000},  // 1.0f
      {kScaleX, 0x3F800000},
      {kScaleY, 0x3F800000},
      {kScaleZ, 0x3F800000},
      {kToneLevel, 255},
      {kAlpha, 255},
      {kColourKey, 0xFFFFFF},
  };
  for (const Word& d : defaults) EXPECT_EQ((*o)[d.word], d.value) << d.word;
  int zeros = 0;
  for (int w = 0; w < kObjectWordCount; ++w) zeros += (*o)[w] == 0;
  EXPECT_EQ(zeros, kObjectWordCount - 11);  // everything else starts at 0, Visible included
}

TEST(ObjectTable, AllocFreeAndRange) {
  HeadlessRunner r;
  EXPECT_EQ(AllocObject(-1), nullptr);
  EXPECT_EQ(AllocObject(1501), nullptr);
  ObjectRecord* o = AllocObject(3);
  (*o)[kPosX] = 9;
  EXPECT_EQ((*AllocObject(3))[kPosX], 0);  // allocating again starts afresh
  FreeObject(3);
  EXPECT_EQ(GetObject(3), nullptr);
  EXPECT_EQ(LocalVariables(1501), nullptr);
  EXPECT_NE(LocalVariables(1500), nullptr);
}

TEST(ObjectTable, RecordIsSerialisedWordByWordLittleEndian) {
  ObjectRecord o;
  o[0] = 0x04030201;
  o[61] = -2;
  o.SetScriptName("abc");
  uint8_t bytes[kObjectWordCount * 4];
  EncodeObjectRecord(o, bytes);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(bytes[39 * 4], 'a');
  EXPECT_EQ(bytes[39 * 4 + 3], 0);
  EXPECT_EQ(bytes[61 * 4], 0xFE);
  EXPECT_EQ(bytes[61 * 4 + 3], 0xFF);
  const ObjectRecord back = DecodeObjectRecord(bytes);
  EXPECT_EQ(back.words, o.words);
  EXPECT_EQ(back.ScriptName(), "abc");
}

TEST(ObjectTable, ScriptNameKeepsThirtyOneBytes) {
  ObjectRecord o;
  o.SetScriptName(std::string(40, 'x'));
  EXPECT_EQ(o.ScriptName(), std::string(31, 'x'));
}

TEST(ObjectTable, ScriptNameKeepsWholeCharacters) {
  std::string name;
  for (int i = 0; i < 16; ++i) name += "\x82\xA0";
  ObjectRecord o;
  o.SetScriptName(name);
  EXPECT_EQ(o.ScriptName(), name.substr(0, 30));
  o.SetScriptName("a" + name);
  EXPECT_EQ(o.ScriptName(), "a" + name.substr(0, 30));
}

TEST(ObjectCommands, CChkAndCAChk) {
  HeadlessRunner r;
  AllocObject(4);
  AllocObject(5);
  ASSERT_TRUE(r.StartWith(
      ":s\nCAnime 5 \"t\"\nCChk 1 4\nCChk 2 6\nCChk 3, -1\nCAChk 4 4\nCAChk 5 5\nCAChk 6 1501\nCChk 5000 4\n"
      "Wait 100\n:t\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 4);
  EXPECT_EQ(r.Reg(2), -1);
  EXPECT_EQ(r.Reg(3), kMainContextObject);  // negative: the running object
  EXPECT_EQ(r.Reg(4), 0);
  EXPECT_EQ(r.Reg(5), 1);
  EXPECT_EQ(r.Reg(6), 0);
}

TEST(ObjectCommands, CAnimeSetsTheThreadAndMissingLabelsAttachNothing) {
  HeadlessRunner r;
  AllocObject(8);
  AllocObject(9);
  ASSERT_TRUE(r.StartWith(":s\nCAnime 8 \"t\"\nCAnime 9 \"nolabel\"\nWait 100\n:t\nWait 100\n"));
  r.Tick();
  ASSERT_EQ(Threads().count, 1);
  EXPECT_EQ(Threads().objects[0], 8);
  EXPECT_EQ(r.Object(8)->ScriptName(), "main");
  EXPECT_EQ((*r.Object(8))[kScriptSlot], -1);
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Label nolabel not found in Script/main.qbs.\n"});
}

TEST(ObjectCommands, CExtAnimeLoadsAnotherScriptSilently) {
  HeadlessRunner r;
  AllocObject(8);
  AllocObject(9);
  r.AddScript("other", ":x\n@7 = 70\nWait 100\n");
  ASSERT_TRUE(r.StartWith(
      ":s\nCExtAnime 8 \"other.qbs\" \"x\"\nCExtAnime 9 \"none\" \"x\"\nCExtAnime 9 \"other\" \"y\"\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(7), 70);  // the new thread runs in the same tick
  ASSERT_EQ(Threads().count, 1);
  EXPECT_EQ(r.Object(8)->ScriptName(), "other.qbs");
  EXPECT_TRUE(r.boxes.empty());
}

// CAStop with no operands is object -1, flag -1: every thread goes, and the
// running turn continues.
TEST(ObjectCommands, CAStopDefaultsAndSelfStop) {
  HeadlessRunner r;
  for (int i = 1; i <= 3; ++i) AllocObject(i);
  ASSERT_TRUE(r.StartWith(":s\nCAnime 1 \"a\"\nCAnime 2 \"a\"\nWait 1\nCAStop\n@1 = 1\nWait 100\n:a\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(Threads().count, 2);
  r.Tick();
  EXPECT_EQ(Threads().count, 0);
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ((*r.Object(1))[kInstructionPosition], 0);
  EXPECT_EQ(r.Object(1)->ScriptName(), "");
}

// From a thread, (-1, 1) detaches every thread, its own included, and ends
// its turn at once.
TEST(ObjectCommands, CAStopAllFromAThread) {
  HeadlessRunner r;
  for (int i = 1; i <= 3; ++i) AllocObject(i);
  ASSERT_TRUE(
      r.StartWith(":s\nCAnime 1 \"a\"\nCAnime 2 \"b\"\nCAnime 3 \"a\"\nWait 100\n"
                  ":a\n@1 = @1 + 1\nWait 100\n:b\nCAStop -1, 1\n@2 = 1\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);  // thread 3 never ran
  EXPECT_EQ(r.Reg(2), 0);
  EXPECT_EQ(Threads().count, 0);
}

// Stopping a thread before the running one shifts it down; the runner's
// next position then skips one thread for that tick.
TEST(ObjectCommands, CAStopOfAnEarlierThreadSkipsOne) {
  HeadlessRunner r;
  for (int i = 1; i <= 3; ++i) AllocObject(i);
  ASSERT_TRUE(
      r.StartWith(":s\nCAnime 1 \"a\"\nCAnime 2 \"b\"\nCAnime 3 \"c\"\nWait 100\n"
                  ":a\nWait 100\n:b\nCAStop 1\n@2 = 1\nWait 100\n:c\n@3 = @3 + 1\nWait 1\nJump \"c\"\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(2), 1);
  EXPECT_EQ(r.Reg(3), 0);
  r.Tick();
  EXPECT_EQ(r.Reg(3), 1);
}

// Object 1500 is the main context, not a thread: stopping it from the main
// context or from a thread detaches nothing, and the main context goes on.
TEST(ObjectCommands, CAStopOfTheMainContextLeavesItRunning) {
  struct Case {
    const char* why;
    std::string script;
  };
  const Case cases[] = {
      {"from the main context", ":s\nCAStop 1500\nCAStop 1500, 1\n:m\n@1 = @1 + 1\nWait 1\nJump \"m\"\n"},
      {"from a thread",
       ":s\nCAnime 1 \"a\"\n:m\n@1 = @1 + 1\nWait 1\nJump \"m\"\n:a\nCAStop 1500, 1\n@2 = 1\nWait 100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HeadlessRunner r;
    AllocObject(1);
    ASSERT_TRUE(r.StartWith(c.script));
    EXPECT_EQ(r.RunTicks(4), 4);
    EXPECT_EQ(r.Reg(1), 4);
    const ObjectRecord& main = *r.Object(kMainContextObject);
    EXPECT_EQ(main.ScriptName(), "main");
    EXPECT_NE(main[kScriptSlot], 0);
  }
  // The thread that asked went on too: its own object was not named.
  HeadlessRunner r;
  AllocObject(1);
  ASSERT_TRUE(r.StartWith(cases[1].script));
  r.Tick();
  EXPECT_EQ(r.Reg(2), 1);
  EXPECT_EQ(Threads().count, 1);
}

// Object 1500 runs as the main context every tick: binding it with CAnime
// or CExtAnime moves the main context to the label from the next tick on,
// and it still runs once a tick, never a second time as a thread.
TEST(ObjectCommands, BindingTheMainContextRunsItOnceATick) {
  const char* const kCount = ":m\n@1 = @1 + 1\nWait 1\nJump \"m\"\n";
  struct Case {
    const char* command;
    const char* script;
  } const cases[] = {
      {"CAnime", ":s\nCAnime 1500 \"m\"\n@2 = 1\nWait 100\n"},
      {"CExtAnime", ":s\nCExtAnime 1500 \"other\" \"m\"\n@2 = 1\nWait 100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    HeadlessRunner r;
    r.AddScript("other", kCount);
    ASSERT_TRUE(r.StartWith(std::string(c.script) + kCount));
    r.Tick();
    EXPECT_EQ(r.Reg(1), 0);  // the rest of that turn belonged to the old binding
    EXPECT_EQ(r.Reg(2), 0);
    EXPECT_EQ(Threads().count, 0);
    r.RunTicks(4);
    EXPECT_EQ(r.Reg(1), 4);
    EXPECT_EQ(r.Reg(2), 0);
  }
}

TEST(ObjectCommands, CInitLeavesTheMainContext) {
  HeadlessRunner r;
  for (int i = 0; i < 5; ++i) AllocObject(i);
  ASSERT_TRUE(r.StartWith(
      ":s\nCAnime 2 \"a\"\nCall \"f\"\nWait 100\n:f\nCInit\nCChk 1 2\nCChk 2 1500\nReturn\n:a\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), -1);
  EXPECT_EQ(r.Reg(2), kMainContextObject);
  EXPECT_EQ(Threads().count, 0);
  EXPECT_TRUE(r.boxes.empty());  // the Return still found its frame
}

// A thread that frees its own object ends its turn there: the Wait after
// CInit would write into the freed record.
TEST(ObjectCommands, AThreadThatFreesItsObjectEndsItsTurn) {
  HeadlessRunner r;
  for (int i = 3; i <= 4; ++i) AllocObject(i);
  ASSERT_TRUE(
      r.StartWith(":s\nCAnime 3 \"t\"\nCAnime 4 \"v\"\n:idle\n@9 = @9 + 1\nWait 1\nJump \"idle\"\n"
                  ":t\nCInit\nWait 1\n@1 = 1\nWait 100\n:v\n@2 = 1\nWait 100\n"));
  r.RunTicks(3);
  EXPECT_EQ(r.Reg(1), 0);
  EXPECT_EQ(r.Reg(2), 0);  // freed with the rest before its turn came
  EXPECT_EQ(r.Reg(9), 3);
  EXPECT_EQ(Threads().count, 0);
  EXPECT_EQ(r.Object(3), nullptr);
}

// A thread that binds its own object to another script goes on there from
// the new label next tick; its old script's position is never stored into
// the record that now names the new script.
TEST(ObjectCommands, CExtAnimeOnItselfEndsTheTurnInTheNewBinding) {
  HeadlessRunner r;
  AllocObject(3);
  r.AddScript("other", ":y\n@8 = 1\nWait 100\n:x\n@7 = @7 + 1\nWait 1\nJump \"x\"\n");
  ASSERT_TRUE(r.StartWith(":s\nCAnime 3 \"t\"\nWait 100\n:t\n@1 = 1\nCExtAnime 3 \"other\" \"x\"\n@2 = 1\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 1);
  EXPECT_EQ(r.Reg(2), 0);
  EXPECT_EQ(r.Object(3)->ScriptName(), "other.qbs");
  const int slot = (*r.Object(3))[kScriptSlot];
  EXPECT_EQ((*r.Object(3))[kInstructionPosition], FindLabel(slot, "x", false) * 8);
  r.RunTicks(2);
  EXPECT_EQ(r.Reg(7), 2);
  EXPECT_EQ(r.Reg(8), 0);
  EXPECT_EQ(Threads().count, 1);
}

// Fifty threads fill the list; a 51st attach is refused.
TEST(ObjectCommands, FiftyFirstThreadIsRefused) {
  HeadlessRunner r;
  for (int i = 0; i <= kMaxThreads; ++i) AllocObject(i);
  ScriptRun().scriptSlot = 0;
  for (int i = 0; i < kMaxThreads; ++i) EXPECT_TRUE(AttachObjectThread(i, "x", 0));
  EXPECT_FALSE(AttachObjectThread(kMaxThreads, "x", 0));
  EXPECT_EQ(Threads().count, kMaxThreads);
  EXPECT_TRUE(AttachObjectThread(7, "y", 3));  // re-attaching keeps the position
  EXPECT_EQ(Threads().objects[7], 7);
  EXPECT_EQ((*GetObject(7))[kInstructionPosition], 24);
  EXPECT_FALSE(AttachObjectThread(1400, "x", 0));  // no record
}

TEST(ObjectCommands, FreeObjectDetachesAndClosesUpTheList) {
  HeadlessRunner r;
  for (int i = 0; i < 3; ++i) AllocObject(i);
  for (int i = 0; i < 3; ++i) AttachObjectThread(i, "x", 0);
  CallStackAt(2).depth = 5;
  FreeObject(1);
  ASSERT_EQ(Threads().count, 2);
  EXPECT_EQ(Threads().objects[1], 2);
  EXPECT_EQ(CallStackAt(1).depth, 5);  // the stack moved with its thread
  EXPECT_EQ(CallStackAt(2).depth, 0);
}

}  // namespace
}  // namespace emaki
