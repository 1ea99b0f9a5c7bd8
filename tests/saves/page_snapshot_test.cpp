// The page snapshot: what IPageStart records where, and the restore that
// re-enters the page, keeps what the keep lists name and refuses images it
// cannot trust before it changes anything.
#include <cstddef>
#include <cstring>

#include "saves/saves_fixture.h"
#include "scene/surface_commands.h"
#include "script/byte_order.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_threads.h"
#include "services/history.h"
#include "services/music_channel.h"
#include "sim/event_scheduler.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

int32_t WordAt(const std::vector<uint8_t>& image, size_t offset) {
  return static_cast<int32_t>(GetLe32(image.data() + offset));
}
void SetWordAt(std::vector<uint8_t>& image, size_t offset, int32_t value) {
  PutLe32(image.data() + offset, static_cast<uint32_t>(value));
}
size_t ObjectWord(int position, int word) { return kSnapshotObjects + position * kSnapshotObjectBlockSize + 4 * word; }
size_t MainFrame(int frame) { return kSnapshotCallStacks + (50 * 32 + frame) * kSnapshotCallFrameSize; }
constexpr size_t kMainDepth = kSnapshotCallDepths + 50 * 4;

TEST_F(SavesTest, PageStartRecordsTheBlocksAtTheirOffsets) {
  StartPage("@100 = 7\nIChrSet 3\nIChrSet 9\nIPageStart 5, 0\n@100 = 8");
  ObjectRecord* o = AllocObject(3);
  (*o)[kPosX] = 123;
  (*o)[kEffectSlotNumber] = AcquireEffectSlot(3);
  EffectParamSlotAt((*o)[kEffectSlotNumber])->params[4] = 44;
  MessageWindowTable()[2].penX = 55;
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(SnapshotExists(), 1);
  EXPECT_EQ(WordAt(image, kSnapshotRegisters + 4 * 100), 7);
  EXPECT_EQ(WordAt(image, kSnapshotCurrentPage), 5);
  EXPECT_EQ(WordAt(image, kSnapshotHistoryCount), 1);
  EXPECT_EQ(WordAt(image, kSnapshotHistory), 5);
  EXPECT_EQ(WordAt(image, kSnapshotStatementOffset), IPageStartOffset());
  // Object 3 at list position 0, with its parameter block after the record.
  EXPECT_EQ(WordAt(image, ObjectWord(0, kPosX)), 123);
  EXPECT_EQ(WordAt(image, ObjectWord(0, kInstructionPosition)), -1);  // no script
  EXPECT_EQ(WordAt(image, ObjectWord(0, 0) + 248), 3);                // owner
  EXPECT_EQ(WordAt(image, ObjectWord(0, 0) + 248 + 4 + 16), 44);      // P4
  // Object 9 does not exist: the empty block.
  EXPECT_EQ(WordAt(image, ObjectWord(1, kSourceSurface)), -1);
  EXPECT_EQ(WordAt(image, ObjectWord(1, kTargetSurface)), 0);
  EXPECT_EQ(WordAt(image, kSnapshotWindows + 2 * 596 + offsetof(MessageWindow, penX)), 55);
  // The main stack carries the page's statement on top.
  EXPECT_EQ(WordAt(image, kMainDepth), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + MainFrame(0)), ScriptName().c_str());
  EXPECT_EQ(WordAt(image, MainFrame(0) + 32), IPageStartOffset());
  EXPECT_EQ(CallStackAt(50).depth, 0);
  EXPECT_EQ(WordAt(image, kSnapshotThumbnailSource), -1);
  // No chip emitter: the empty chip record.
  for (size_t i = 0; i < kSnapshotChipSize; ++i) ASSERT_EQ(image[kSnapshotChip + i], 0) << i;
}

TEST_F(SavesTest, ContinuationPageRefreshesOnlyTheHistoryAndFlag10000NothingAtAll) {
  StartPage("IPageStart 5, 0\n@100 = 8\nIPageStart 6, 0\nIPageStart 7, 0");
  const int32_t first = IPageStartOffset();
  SetPages({{5, 1, first, 0}, {6, 1, first + 24, 0x1}, {7, 1, first + 48, 0x10000}});
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(WordAt(image, kSnapshotHistoryCount), 2);  // page 7 records nothing
  EXPECT_EQ(WordAt(image, kSnapshotRegisters + 400), 0);
  EXPECT_EQ(WordAt(image, kSnapshotCurrentPage), 5);
}

// Take, change everything, restore, take again: the same bytes.
TEST_F(SavesTest, RestoreReentersThePageAndTheSecondTakeIsIdentical) {
  StartPage("@100 = 7\nIChrSet 3\nIPageStart 5, 0\n@100 = 8\n@101 = @101 + 1");
  ObjectRecord* o = AllocObject(3);
  (*o)[kPosY] = 77;
  (*o)[kSourceSurface] = 4;
  runner.Tick();
  ASSERT_EQ(runner.Reg(100), 8);
  const std::vector<uint8_t> first = Snapshot();
  SetRegister(100, 99);
  FreeObject(3);
  AllocObject(4);
  History().count = 0;
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(first.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(runner.Reg(100), 7);
  ASSERT_NE(GetObject(3), nullptr);
  EXPECT_EQ((*GetObject(3))[kPosY], 77);
  EXPECT_EQ((*GetObject(3))[kChanged], 1);
  EXPECT_EQ(GetObject(4), nullptr);
  EXPECT_EQ(History().count, 0);  // the page start appends it again
  EXPECT_EQ((*GetObject(kMainContextObject))[kInstructionPosition], IPageStartOffset());
  // What a composition would have cleared.
  (*GetObject(3))[kChanged] = 0;
  runner.Tick();
  EXPECT_EQ(runner.Reg(100), 8);
  EXPECT_EQ(runner.Reg(101), 1);  // the page ran again from its start
  EXPECT_TRUE(SameBytes(Snapshot(), WithQuietEmitter(first)));
}

TEST_F(SavesTest, KeepListsSurviveAndObjectsOnBothListsAreRebuilt) {
  StartPage("ISChrSet 1\nISChrSet 2\nIChrSet 2\nISSurfSet 6\nIPageStart 5, 0");
  ObjectRecord* both = AllocObject(2);
  (*both)[kPosX] = 10;
  (*both)[kSourceSurface] = 1;
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  (*AllocObject(1))[kPosX] = 5;
  (*GetObject(2))[kPosX] = 20;
  AllocObject(8);
  CreateSurfaceSlot(6, 4, 4, 0);
  CreateSurfaceSlot(7, 4, 4, 0);
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  ASSERT_NE(GetObject(1), nullptr);
  EXPECT_EQ((*GetObject(1))[kPosX], 5);
  EXPECT_EQ((*GetObject(2))[kPosX], 10);
  EXPECT_EQ(GetObject(8), nullptr);
  EXPECT_NE(SurfaceSlot(6), nullptr);
  EXPECT_EQ(SurfaceSlot(7), nullptr);
}

// A page that puts its numbers on the lists after its start does so again
// each time a rewind re-enters it: a number already on a list takes no
// second entry, so a long play never fills a list with copies.
TEST_F(SavesTest, ANumberPutOnAListAgainTakesNoSecondEntry) {
  std::string script;
  for (int i = 0; i < kSnapshotListSize + 1; ++i) script += "ISSurfSet 6\nISChrSet 1\nIChrSet 2\nISurfSet 8\n";
  StartPage(script + "ISSurfSet 7\nISChrSet 3\nIChrSet 4\nISurfSet 9\nIPageStart 5, 0");
  runner.Tick();
  struct Expected {
    const char* list;
    SnapshotList& entries;
    int32_t first, last;
  };
  for (const Expected& e :
       {Expected{"keep surfaces", KeepSurfaceList(), 6, 7}, Expected{"keep objects", KeepObjectList(), 1, 3},
        Expected{"snapshot objects", SnapshotObjectList(), 2, 4}}) {
    SCOPED_TRACE(e.list);
    EXPECT_EQ(e.entries.count, 2);
    EXPECT_EQ(e.entries.entries[0], e.first + 1);
    EXPECT_EQ(e.entries.entries[1], e.last + 1);
  }
  // The snapshot surfaces' list, whose entries carry each surface's history.
  const auto& history = SurfaceHistoryList();
  EXPECT_EQ(history[0].surfacePlusOne, 8 + 1);
  EXPECT_EQ(history[1].surfacePlusOne, 9 + 1);
  EXPECT_EQ(history[2].surfacePlusOne, 0);
}

TEST_F(SavesTest, RestoreOfAContinuationPageResumesAtTheFirstPageOfTheRun) {
  StartPage("IPageStart 5, 0\nIPageStart 6, 0\nWait 100000");
  const int32_t first = IPageStartOffset();
  SetPages({{5, 1, first, 0}, {6, 1, first + 24, 0x1}});
  runner.Tick();
  std::vector<uint8_t> image = Snapshot();
  SetWordAt(image, kSnapshotCurrentPage, 6);
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(MessagePage().currentPage, 5);
  EXPECT_EQ((*GetObject(kMainContextObject))[kInstructionPosition], first);
}

// The page statement a snapshot resumes at (the main stack's top frame)
// must still be an IPageStart of its page in the script it names, as it is
// when the script has not changed: moved elsewhere, the restore refuses
// and says so, before it changes anything.
TEST_F(SavesTest, ASnapshotWhosePageStatementIsNoLongerItsPageStartIsRefused) {
  StartPage("IPageStart 5, 0\nWait 3\nIPageStart 6, 0\nWait 100000");
  const int32_t first = IPageStartOffset();
  runner.Tick();
  const std::vector<uint8_t> taken = Snapshot();
  const int32_t depth = WordAt(taken, kSnapshotCallDepths + 4 * kMainCallStack);
  ASSERT_GE(depth, 1);
  const size_t offsetWord = kSnapshotCallStacks +
                            static_cast<size_t>(kMainCallStack * kCallStackDepth + depth - 1) * kSnapshotCallFrameSize +
                            kCallFrameNameSize;
  ASSERT_EQ(WordAt(taken, offsetWord), first);
  const struct {
    int32_t offset;
    int restored;
    const char* why;
  } kCases[] = {
      {first, 1, "the page's own IPageStart"},
      {first + 24, 0, "a Wait where the page began"},
      {first + 40, 0, "the IPageStart of another page"},
      {first + 56, 0, "the statement after that"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> image = taken;
    SetWordAt(image, offsetWord, c.offset);
    SetRegister(100, 77);
    ScriptLogLines().clear();
    EXPECT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), c.restored);
    if (c.restored) {
      EXPECT_TRUE(runner.log().empty());
      continue;
    }
    EXPECT_EQ(runner.log(), (std::vector<std::string>{"Saved page refused: the script " + ScriptName() +
                                                      " changed since the page was kept\n"}));
    EXPECT_EQ(GetRegister(100), 77);  // nothing restored
  }
}

TEST_F(SavesTest, ObjectThreadsComeBackAtTheirOffsets) {
  runner.AddScript("th", ":t\nWait 1\n@200 = @200 + 1\nJump \"t\"\n");
  StartPage("IChrSet 3\nIPageStart 5, 0");
  AllocObject(3);
  ASSERT_GE(LoadObjectThread(3, "th", "t", false), 0);
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  const int32_t saved = WordAt(image, ObjectWord(0, kInstructionPosition));
  EXPECT_EQ(saved % 8, 0);
  // The slot word carries the thread's list position + 1.
  EXPECT_EQ(WordAt(image, ObjectWord(0, kScriptSlot)), 1);
  FreeObject(3);
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(ThreadPosition(3), 0);
  EXPECT_EQ((*GetObject(3))[kInstructionPosition], saved);
}

// A place a save returns to, as an edit before it leaves it: a frame must
// return just after a statement that pushes one (or to a label, CallPush's
// place from GetLabel), a thread must wait at the start of a statement.
// The thread script's code, instruction by instruction: 0 1, Wait, ; |
// 3 "t", Jump, ; | 6 "t", Call, ; | 9 "th", "t", ExtCall, ; | 13 "t", 2100,
// 1, CallSub, ; | 18 1, WaitR, ; | 21 900, 1, 2, RegSet, ; | 26 its end.
TEST_F(SavesTest, SavedPlacesFollowACallOrStartAStatement) {
  runner.AddScript("th",
                   ":t\nWait 1\nJump \"t\"\n:c\nCall \"t\"\nExtCall \"th\", \"t\"\nCallSub \"t\", 2100, 1\n"
                   "WaitR 1\nRegSet 900, 1, 2\n");
  StartPage("IChrSet 3\nIPageStart 5, 0");
  AllocObject(3);
  ASSERT_GE(LoadObjectThread(3, "th", "t", false), 0);
  runner.Tick();
  const std::vector<uint8_t> taken = Snapshot();
  ASSERT_EQ(WordAt(taken, ObjectWord(0, kScriptSlot)), 1) << "the thread owns stack 0";
  const std::string path = GetScriptSlot(FindScriptSlot(-1, "th"))->path;
  const struct {
    int32_t frame;     // -1: no frame
    int32_t position;  // the thread's place
    int restored;
    const char* why;
  } kCases[] = {
      {-1, 0, 1, "the thread at its label"},
      {-1, 3 * 8, 1, "at a statement's first value"},
      {-1, 26 * 8, 1, "at the script's end"},
      {-1, 1 * 8, 0, "inside Wait 1"},
      {-1, 23 * 8, 0, "inside RegSet"},
      {8 * 8, 0, 1, "after Call"},
      {12 * 8, 0, 1, "after ExtCall"},
      {17 * 8, 0, 1, "after CallSub"},
      {20 * 8, 0, 1, "after WaitR"},
      {6 * 8, 0, 1, "at the label c"},
      {2 * 8, 0, 0, "after Wait"},
      {5 * 8, 0, 0, "after Jump"},
      {22 * 8, 0, 0, "inside RegSet"},
      {25 * 8, 0, 0, "after RegSet"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> image = taken;
    SetWordAt(image, ObjectWord(0, kInstructionPosition), c.position);
    if (c.frame >= 0) {
      std::memcpy(image.data() + kSnapshotCallStacks, path.data(), path.size());
      SetWordAt(image, kSnapshotCallStacks + kCallFrameNameSize, c.frame);
      SetWordAt(image, kSnapshotCallDepths, 1);
    }
    SetRegister(100, 77);
    ScriptLogLines().clear();
    EXPECT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), c.restored);
    if (c.restored) {
      EXPECT_TRUE(runner.log().empty());
      continue;
    }
    EXPECT_EQ(runner.log(), (std::vector<std::string>{"Saved page refused: the script " + path +
                                                      " changed since the page was kept\n"}));
    EXPECT_EQ(GetRegister(100), 77);  // nothing restored
  }
}

// A call stack with `depth` frames returning into the script of `slot`.
// Frames returning after the `Call` statements of the thread script below,
// one after another from the first one's (each statement is three
// instructions: the label, the command and the statement's end).
CallStack StackOf(int slot, int depth, int32_t firstOffset) {
  CallStack stack;
  const std::string& path = GetScriptSlot(slot)->path;
  for (int f = 0; f < depth; ++f) {
    std::memcpy(stack.frames[static_cast<size_t>(f)].scriptName.data(), path.data(), path.size());
    stack.frames[static_cast<size_t>(f)].returnOffset = firstOffset + 24 * f;
  }
  stack.depth = depth;
  return stack;
}
bool SameStack(const CallStack& a, const CallStack& b) {
  if (a.depth != b.depth) return false;
  for (int f = 0; f < a.depth; ++f) {
    const CallFrame& x = a.frames[static_cast<size_t>(f)];
    const CallFrame& y = b.frames[static_cast<size_t>(f)];
    if (x.scriptName != y.scriptName || x.returnOffset != y.returnOffset) return false;
  }
  return true;
}

// Threads of objects 3 and 4 with their own stacks, and the kept object 6's
// thread; the snapshot list names 4 before 3, so the restore attaches them
// the other way round. Each gets the stack it had; 6 keeps its live one,
// which changed after the page start.
TEST_F(SavesTest, EachThreadGetsItsOwnCallStackWhereverItIsAttachedAgain) {
  // A load takes only frames that return just after a call: the return
  // points after the four calls at :s are at 64, 88, 112 and 136.
  runner.AddScript("th", ":t\nWait 1\nJump \"t\"\n:s\nCall \"t\"\nCall \"t\"\nCall \"t\"\nCall \"t\"\n");
  StartPage("IChrSet 4\nIChrSet 3\nISChrSet 6\nIPageStart 5, 0");
  for (int o : {3, 4, 6}) {
    AllocObject(o);
    ASSERT_GE(LoadObjectThread(o, "th", "t", false), 0);
  }
  const int slot = (*GetObject(3))[kScriptSlot];
  const CallStack a = StackOf(slot, 2, 64), b = StackOf(slot, 1, 88), kept = StackOf(slot, 3, 64);
  CallStackAt(ThreadPosition(3)) = a;
  CallStackAt(ThreadPosition(4)) = b;
  CallStackAt(ThreadPosition(6)) = StackOf(slot, 1, 112);
  runner.Tick();
  std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(WordAt(image, ObjectWord(0, kScriptSlot)), 2);  // object 4 ran second
  EXPECT_EQ(WordAt(image, ObjectWord(1, kScriptSlot)), 1);
  CallStackAt(ThreadPosition(6)) = kept;

  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(Threads().count, 3);
  EXPECT_EQ(ThreadPosition(6), 0);
  EXPECT_EQ(ThreadPosition(4), 1);
  EXPECT_EQ(ThreadPosition(3), 2);
  EXPECT_TRUE(SameStack(CallStackOf(3), a));
  EXPECT_TRUE(SameStack(CallStackOf(4), b));
  EXPECT_TRUE(SameStack(CallStackOf(6), kept));

  // A file from before the tags: the stacks go by list position as they
  // always did (and the kept thread still keeps its own).
  for (int position : {0, 1}) SetWordAt(image, ObjectWord(position, kScriptSlot), 0);
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(ThreadPosition(4), 1);
  EXPECT_TRUE(SameStack(CallStackOf(4), b));
  EXPECT_TRUE(SameStack(CallStackOf(3), StackOf(slot, 1, 112)));
  EXPECT_TRUE(SameStack(CallStackOf(6), kept));
}

// The page's own entry goes only when it is the newest: a page that made
// none (page mode 0x20000, a script outside the registry) leaves the list.
TEST_F(SavesTest, RestoreDropsTheNewestHistoryEntryOnlyWhenItIsThePages) {
  StartPage("IPageStart 5, 0\nWait 100000");
  runner.Tick();
  const struct {
    std::vector<int32_t> entries;
    int32_t count;
  } kCases[] = {{{1, 2}, 2}, {{1, 5}, 1}, {{5, 0x10000005}, 2}};
  for (const auto& c : kCases) {
    std::vector<uint8_t> image = Snapshot();
    for (size_t i = 0; i < c.entries.size(); ++i) SetWordAt(image, kSnapshotHistory + 4 * i, c.entries[i]);
    SetWordAt(image, kSnapshotHistoryCount, static_cast<int32_t>(c.entries.size()));
    SetWordAt(image, kSnapshotCurrentPage, 5);
    ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
    EXPECT_EQ(History().count, c.count) << c.entries.back();
  }
}

// Start-up's work surface and cursor sheets are on no list and stay.
TEST_F(SavesTest, RestoreKeepsStartUpsSurfaces) {
  StartPage("IPageStart 5, 0\nWait 100000");
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  for (int s : {996, 997, 998, 999}) CreateSurfaceSlot(s, 4, 4, 0);
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(SurfaceSlot(996), nullptr);
  for (int s : {997, 998, 999}) EXPECT_NE(SurfaceSlot(s), nullptr) << s;
}

// The loaded page waits its own waits: the counter of the screen that asked
// for the load is gone.
// The main script's name as the start gave it, on the object and as the
// running file: a restore, and a load that calls on, spell it the same way.
TEST_F(SavesTest, ARestoreSpellsTheMainScriptsNameAsTheStartDid) {
  StartPage("IPageStart 5, 0\nWait 100000\n:on\nWait 100000");
  runner.Tick();
  const std::string object = GetObject(kMainContextObject)->ScriptName();
  const std::string running = ScriptRun().scriptFile;
  ASSERT_FALSE(object.empty());
  const std::vector<uint8_t> image = Snapshot();
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(GetObject(kMainContextObject)->ScriptName(), object);
  EXPECT_EQ(ScriptRun().scriptFile, running);
  PendingLoadCall() = LoadCallTarget{ScriptName(), "on"};
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(GetObject(kMainContextObject)->ScriptName(), object);
  EXPECT_EQ(CallStackAt(50).depth, 1);
}

TEST_F(SavesTest, RestoreClearsTheMainScriptsWaitCounter) {
  StartPage("IPageStart 5, 0\nWait 100000");
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  (*GetObject(kMainContextObject))[kWaitCounter] = 1600000;
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ((*GetObject(kMainContextObject))[kWaitCounter], 0);
}

// Checksum-valid but not to be trusted: each refused, nothing changed.
TEST_F(SavesTest, HostileImagesAreRefusedBeforeAnythingChanges) {
  StartPage("@100 = 7\nIChrSet 3\nIPageStart 5, 0\n@100 = 8");
  (*AllocObject(3))[kSourceSurface] = 2;
  // A load takes only frames that return just after a call: the return
  // points after the four calls at :s are at 64, 88, 112 and 136.
  runner.AddScript("th", ":t\nWait 1\nJump \"t\"\n:s\nCall \"t\"\nCall \"t\"\nCall \"t\"\nCall \"t\"\n");
  runner.Tick();
  const std::vector<uint8_t> good = Snapshot();
  struct Case {
    const char* why;
    void (*spoil)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"call depth 33", [](auto& i) { SetWordAt(i, kSnapshotCallDepths + 8, 33); }},
      {"negative depth", [](auto& i) { SetWordAt(i, kSnapshotCallDepths, -1); }},
      {"empty main stack", [](auto& i) { SetWordAt(i, kMainDepth, 0); }},
      {"history 6001", [](auto& i) { SetWordAt(i, kSnapshotHistoryCount, 6001); }},
      {"thread tag 51", [](auto& i) { SetWordAt(i, ObjectWord(0, kScriptSlot), 51); }},
      {"negative thread tag", [](auto& i) { SetWordAt(i, ObjectWord(0, kScriptSlot), -1); }},
      {"thread tag on an object without a script", [](auto& i) { SetWordAt(i, ObjectWord(0, kScriptSlot), 1); }},
      {"two threads tagged with one stack",
       [](auto& i) {
         for (int position : {0, 1}) {
           std::memcpy(i.data() + ObjectWord(position, kScriptFileName), "th.qbs", 7);
           SetWordAt(i, ObjectWord(position, kSourceSurface), 2);
           SetWordAt(i, ObjectWord(position, kInstructionPosition), 0);
           SetWordAt(i, ObjectWord(position, kScriptSlot), 3);
         }
       }},
      {"frame offset not whole", [](auto& i) { SetWordAt(i, MainFrame(0) + 32, 12); }},
      {"frame offset past the script", [](auto& i) { SetWordAt(i, MainFrame(0) + 32, 8 * 100000); }},
      {"frame names a missing script", [](auto& i) { std::memcpy(i.data() + MainFrame(0), "nothere.qbs", 12); }},
      {"frame name without its zero", [](auto& i) { std::memset(i.data() + MainFrame(0), 'a', 32); }},
      {"absolute frame name", [](auto& i) { std::memcpy(i.data() + MainFrame(0), "\\etc\\x.qbs", 11); }},
      {"frame name with ..", [](auto& i) { std::memcpy(i.data() + MainFrame(0), "..\\x.qbs", 9); }},
      {"object offset outside",
       [](auto& i) {
         std::memcpy(i.data() + ObjectWord(0, kScriptFileName), "th.qbs", 7);
         SetWordAt(i, ObjectWord(0, kInstructionPosition), 8 * 5000);
       }},
      {"object name without its zero",
       [](auto& i) { std::memset(i.data() + ObjectWord(0, kScriptFileName), 'b', 32); }},
      {"music channel 32",
       [](auto& i) {
         SetWordAt(i, kSnapshotMusic, 3);
         SetWordAt(i, kSnapshotMusic + 8, 32);
       }},
      {"surface part count 5", [](auto& i) { SetWordAt(i, kSnapshotPartCounts + 8, 5); }},
      {"made surface 65535 x 30000",
       [](auto& i) {
         SetWordAt(i, kSnapshotLoadRecords + 96 * 2, 0xFFFF);
         SetWordAt(i, kSnapshotLoadRecords + 96 * 2 + 4, 30000);
       }},
      {"made surface 9000 x 9000",
       [](auto& i) {
         SetWordAt(i, kSnapshotPartCounts + 4 * 3, 2);
         SetWordAt(i, kSnapshotLoadRecords + 96 * 3 + 24, 9000);
         SetWordAt(i, kSnapshotLoadRecords + 96 * 3 + 24 + 4, 9000);
       }},
      {"hide group 33", [](auto& i) { SetWordAt(i, kSnapshotHideWords, 33); }},
      {"schedule count 16", [](auto& i) { SetWordAt(i, kSnapshotScheduleCounts + 8, 16); }},
      {"65 map sprites", [](auto& i) { SetWordAt(i, kSnapshotMapSpriteCount, 65); }},
      {"cursor name without its zero", [](auto& i) { std::memset(i.data() + kSnapshotCursorName, 'c', 32); }},
      {"motion target 1000",
       [](auto& i) {
         SetWordAt(i, kSnapshotMotion, 1000);
         SetWordAt(i, kSnapshotMotion + 4 * 27, static_cast<int32_t>(0x80000000u));
       }},
      {"motion definition 10000",
       [](auto& i) {
         SetWordAt(i, kSnapshotMotion + 4, 10000);
         SetWordAt(i, kSnapshotMotion + 4 * 27, static_cast<int32_t>(0x80000000u));
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.spoil(image);
    const int32_t mainPosition = (*GetObject(kMainContextObject))[kInstructionPosition];
    AllocObject(8);
    EXPECT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 0) << c.why;
    EXPECT_EQ(runner.Reg(100), 8) << c.why;
    EXPECT_NE(GetObject(8), nullptr) << c.why;
    EXPECT_EQ((*GetObject(kMainContextObject))[kInstructionPosition], mainPosition) << c.why;
  }
  EXPECT_EQ(RestorePageSnapshot(SnapshotView(good.data(), kPageSnapshotSize)), 1);
}

TEST_F(SavesTest, ScheduleRowsAndMapSpritesComeBackWithThePage) {
  StartPage("IPageStart 5, 0\n@100 = 8");
  Rows().count[2] = 2;
  Rows().eventIndex[2] = {7, 9};
  Rows().daysLeft[2] = {3, 0};
  Rows().categoryCount[2][5] = 2;
  MapSprites().count = 1;
  MapSprites().sprites[0] = {0x2100, 7, 1, 4, 520, 0, 0, 1, 1, 2, 1};
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(WordAt(image, kSnapshotScheduleEvents + 4 * (2 * 16 + 1)), 9);
  EXPECT_EQ(WordAt(image, kSnapshotScheduleCounts + 4 * 2), 2);
  EXPECT_EQ(WordAt(image, kSnapshotScheduleCategories + 4 * (2 * 64 + 5)), 2);
  EXPECT_EQ(WordAt(image, kSnapshotScheduleDays + 4 * (2 * 16)), 3);
  EXPECT_EQ(WordAt(image, kSnapshotMapSprites + 4 * 9), 2);  // the sprite's frame
  EXPECT_EQ(WordAt(image, kSnapshotMapSpriteCount), 1);
  ResetEventScheduler();
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(Rows().count[2], 2);
  EXPECT_EQ(Rows().eventIndex[2][1], 9);
  EXPECT_EQ(Rows().daysLeft[2][0], 3);
  EXPECT_EQ(Rows().categoryCount[2][5], 2);
  EXPECT_EQ(MapSprites().count, 1);
  EXPECT_EQ(MapSprites().sprites[0].frame, 2);
  // A row naming an event past the table is refused whole.
  std::vector<uint8_t> spoilt = image;
  SetWordAt(spoilt, kSnapshotScheduleEvents + 4 * (2 * 16 + 1), 1024);
  Rows().count[2] = 0;
  EXPECT_EQ(RestorePageSnapshot(SnapshotView(spoilt.data(), kPageSnapshotSize)), 0);
  EXPECT_EQ(Rows().count[2], 0);
}

TEST_F(SavesTest, ListCommandsClearMatchingEntriesAndIgnoreAFullList) {
  std::string statements;
  for (int i = 0; i < 81; ++i) statements += "IChrSet " + std::to_string(i) + "\n";
  statements += "IChrReset 4\nISurfSet 3\nISurfSet 5\nISurfReset 3\n";
  Run(statements);
  EXPECT_EQ(SnapshotObjectList().count, 79);
  EXPECT_EQ(SnapshotObjectList().entries[4], 0);
  EXPECT_EQ(SnapshotObjectList().entries[79], 80);
  EXPECT_EQ(SurfaceHistoryList()[0].surfacePlusOne, 0);
  EXPECT_EQ(SurfaceHistoryList()[1].surfacePlusOne, 6);
  Run("IChrReset -1");
  EXPECT_EQ(SnapshotObjectList().count, 0);
}

TEST_F(SavesTest, PartsWithoutAPictureIdTakeTheRegisteredPictureOfTheirName) {
  RegisterFile(4, "Graph\\bg01.BMP");
  RegisterFile(7, "bg03.fbx");
  auto& list = SurfaceHistoryList();
  struct Case {
    const char* name;
    int32_t fileId;
    int32_t w0;
    int32_t expected;
  };
  const Case cases[] = {
      {"BG01.png", 0, 3, 5},                         // the name up to its dot, without regard to case
      {"bg01.png", 9, 0, 5},                         // a zero first load word
      {"bg01.png", 9, 3, 9},                         // id and load words present: kept
      {"bg03.x", 0, 3, 8},   {"bg02.png", 0, 3, 0},  // no such picture
      {"", 0, 3, 0},                                 // no name
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    list[i].surfacePlusOne = static_cast<int32_t>(10 + i + 1);
    list[i].partCount = 1;
    list[i].fileIds[0] = cases[i].fileId;
    list[i].parts[0].words = {cases[i].w0, 4, 0, 0xFFFFFF, 0, 0};
    RecordSurfaceName(static_cast<int>(10 + i), 0, cases[i].name);
  }
  FillSnapshotSurfaceIds();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(list[i].fileIds[0], cases[i].expected) << cases[i].name;
}

TEST_F(SavesTest, IMPlayOfAMissingFileChangesNothingAndIMStopForgetsTheMemo) {
  SetMusicMemo(MusicMemo{4, 3, 2, 0, 0, 100, 100});
  RunExpectingLog("IMPlay 2, \"nosuchmusic\", 0, 0, 100, 100", "nosuchmusic");
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{4, 3, 2, 0, 0, 100, 100}));
  Run("IMStop 0");
  EXPECT_EQ(CurrentMusicMemo(), MusicMemo{});
}

}  // namespace
}  // namespace emaki::test
