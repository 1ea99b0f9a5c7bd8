// IPageStart: the page words, history entry, read state, skip stop,
// snapshot and rewind requests and the page-start hook.
#include <array>
#include <string>
#include <vector>

#include "pagecycle/page_cycle_fixture.h"
#include "script/command_table.h"
#include "script/script_slots.h"
#include "services/rewind_ring.h"

namespace emaki {
namespace {

using test::PageCycleTest;

// Instruction index of the first command row named `name` in the script.
int32_t CommandIndex(const std::string& script, const char* name) {
  // Returns -1 when the script is not loaded or does not contain the command. The null slot is
  // caught by the loop condition further down, not here.
  const ScriptSlot* main = GetScriptSlot(FindScriptSlot(-1, script));
  int row = -1;
  for (int r = 0; r < kCommandCount; ++r)
    if (std::string_view(CommandRow(r).name) == name) row = r;
  // Operands are instructions too, so the command flag is tested along with the index. An operand
  // holding the same number would otherwise match.
  for (size_t i = 0; main && i < main->script.code.size(); ++i)
    if (main->script.code[i].IsCommand() && main->script.code[i].index == row) return static_cast<int32_t>(i);
  return -1;
}

// The page word carries the kind in its top four bits: 3 << 28 | 5 is 0x30000005, and the history
// stores that whole word. The flags join the table's 0x300 with the global 0x40.
TEST_F(PageCycleTest, OpensThePageWithKindFlagsOffsetAndHistoryEntry) {
  SetPages({{5, 1, 0, 0x300}});
  GlobalPageMode() = 0x40;
  MessagePage().currentPageKind = 3;
  PageCycle().autoElapsed = 480;
  // The RegSet in front moves the page statement away from the start of the code, so an offset
  // left at 0 would fail the check.
  StartMain("RegSet 1, 2\nIPageStart 5, 0");
  runner.Tick();
  EXPECT_EQ(MessagePage().currentPage, 0x30000005);
  EXPECT_EQ(MessagePage().currentPageFlags, 0x340);
  // The statement starts at its two operands, before the command.
  EXPECT_EQ(PageStatementOffset(), (CommandIndex(ScriptName(), "IPageStart") - 2) * 8);
  EXPECT_EQ(Entries(), (std::vector<int32_t>{0x30000005}));
  EXPECT_EQ(History().displayCursor, 1);
  EXPECT_EQ(PageCycle().autoElapsed, 0);
}

// With bit 0x1 the flag word is kept except for bits 4 to 7, which go from 0xE to 0x1: 0x1234EF
// becomes 0x12341F. Without it the whole word becomes 1 and the second offset pair is zeroed. The
// third case shows that bit 0x2 does not count as continuation.
TEST_F(PageCycleTest, TextStateAtPageStartFollowsTheContinuationBit) {
  struct Case {
    int32_t tableFlags;
    int32_t before;
    int32_t after;
    int32_t offsetAfter;
  };
  for (const Case& c : {Case{0x1, 0x1234EF, 0x12341F, 9}, Case{0x0, 0x1234EF, 1, 0}, Case{0x2, 0x40, 1, 0}}) {
    SetPages({{5, 1, 0, c.tableFlags}});
    MessagePage().pageStartFlags = c.before;
    MessagePage().messageOffsets = {9, 9, 9, 9};
    // The latch is set so that the 0 below proves the page start dropped it, with or without
    // continuation.
    LastVoice().recorded = 1;
    StartMain("IPageStart 5, 0");
    runner.Tick();
    EXPECT_EQ(MessagePage().pageStartFlags, c.after) << c.tableFlags;
    // The first pair is the backlog's (HistoryCtrl 128), which a replayed
    // page keeps; the second is the name plate's indent and line advance.
    EXPECT_EQ(MessagePage().messageOffsets, (std::array<int32_t, 4>{9, 9, c.offsetAfter, c.offsetAfter}))
        << c.tableFlags;
    EXPECT_EQ(LastVoice().recorded, 0) << c.tableFlags;
  }
}

TEST_F(PageCycleTest, UnderTheReplayGateOnlyTheTextStateChanges) {
  SetPages({{5, 1, 0, 0}});
  MessagePage().pageStartFlags = 0x77;
  StartMain("IPageStart 5, 0");
  // The gate is closed before the first tick, so the page start meets it closed. The flag word
  // still turns from 0x77 to 1, but no page is opened and no history entry is made.
  CloseReplayGate();
  runner.Tick();
  EXPECT_EQ(MessagePage().pageStartFlags, 1);
  EXPECT_EQ(MessagePage().currentPage, -1);
  EXPECT_EQ(History().count, 0);
}

// A page start does not end the tick, so both pages open in one run. Page 5 leaves no entry
// because of its flag, while page 6 is recorded and becomes the current page.
TEST_F(PageCycleTest, NoHistoryEntryForFlag20000OrAnUnregisteredScript) {
  SetPages({{5, 1, 0, 0x20000}, {6, 1, 0, 0}});
  StartMain("IPageStart 5, 0\nIPageStart 6, 0");
  runner.Tick();
  EXPECT_EQ(Entries(), (std::vector<int32_t>{6}));
  EXPECT_EQ(MessagePage().currentPage, 6);

  ResetHistory();
  runner.AddScript("other", ":s\nIPageStart 6, 0\nWait 100000\n");
  // This script is started without being put in the file registry, so its page has no registered
  // script to be recorded under.
  ASSERT_TRUE(runner.Start("other"));
  runner.Tick();
  EXPECT_EQ(History().count, 0);
  EXPECT_EQ(MessagePage().currentPage, 6);  // the page works all the same
}

// The list ends as 3, 1. The first entry of page 1 and that of page 2, whose table flag is 0x2,
// are both gone, and the revisit is appended at the end.
TEST_F(PageCycleTest, ARevisitedPageDropsItsEntryUpToTheHistoryCut) {
  SetPages({{1, 1, 0, 0}, {2, 1, 0, 0x2}, {3, 1, 0, 0}});
  StartMain("IPageStart 1, 0\nIPageStart 2, 0\nIPageStart 3, 0\nIPageStart 1, 0");
  runner.Tick();
  EXPECT_EQ(Entries(), (std::vector<int32_t>{3, 1}));
}

// day10.qbs is registered before day1.qbs; a jump names "day1" without its
// extension. Its pages are day1's in the history: the rewind and the pages
// played again find their entries.
TEST_F(PageCycleTest, AScriptReachedWithoutItsExtensionKeepsItsOwnPagesInTheHistory) {
  // Each Wait 1 gives up the tick, so one Tick() runs exactly one page start or the rewind, in
  // step with the table below.
  runner.AddScript("day1",
                   ":start\n"
                   "IPageStart 100, 0\nWait 1\n"
                   "IPageStart 101, 0\nWait 1\n"
                   "IHistRewind 100\nWait 1\n"
                   "IPageStart 101, 0\nWait 1\n"
                   "IPageStart 100, 0\nWait 100000\n");
  // A lookup by prefix would take "day1" for day10.qbs, which comes first in the registry, and the
  // pages would be sought under the wrong script.
  StartMain("ExtJump \"day1\", \"start\"");
  // StartMain registers its own script as file 0, so the registry is emptied before the two day
  // files take their places.
  ResetFileRegistry();
  RegisterFile(0, "day10.qbs");
  RegisterFile(1, "day1.qbs");
  // The second field is the script's id word, one more than its file index: 2 is day1.qbs. Page
  // 200 belongs to day10.qbs and is never opened.
  SetPages({{100, 2, 0, 0}, {101, 2, 0, 0}, {200, 1, 0, 0}});
  const struct {
    const char* after;
    std::vector<int32_t> entries;
  } kSteps[] = {
      {"page 100", {100}},       {"page 101", {100, 101}},       {"the rewind to page 100", {}},
      {"page 101 again", {101}}, {"page 100 again", {101, 100}},
  };
  // The rewind to page 100 removes that page's own entry as well as the later ones, which leaves
  // the list empty until the next page start.
  for (const auto& step : kSteps) {
    runner.Tick();
    EXPECT_EQ(Entries(), step.entries) << "after " << step.after;
  }
}

// Stop-after-read ends the skip at the step from a read page to an unread one, so an unread page
// after an unread one lets it run on. Stop-at-unread ends it on an unread page even when the
// previous one was unread too. A stop clears both bits of 0xC00.
TEST_F(PageCycleTest, ReadStatesAndTheSkipStop) {
  struct Case {
    uint32_t stopBits;
    int32_t previousRead;
    bool pageRead;
    uint32_t skipAfter;
  };
  const Case cases[] = {
      {kRunModeStopAfterRead, 1, false, 0},    {kRunModeStopAfterRead, 0, false, 0xC00},
      {kRunModeStopAfterRead, 1, true, 0xC00}, {kRunModeStopAtUnread, 0, false, 0},
      {kRunModeStopAtUnread, 1, true, 0xC00},  {0, 1, false, 0xC00},
  };
  for (const Case& c : cases) {
    ResetRunModes();
    SetPages({{8, 1, 0, 0}});
    if (c.pageRead) MarkPageRead(8);
    // This stands for the page before. The page start moves it to PreviousReadState() and then
    // stores the new page's own state in its place.
    MessagePage().pageReadState = c.previousRead;
    StartMain("IPageStart 8, 0");
    Mode() |= c.stopBits | 0xC00;
    runner.Tick();
    EXPECT_EQ(Mode() & 0xC00, c.skipAfter) << c.stopBits << " " << c.previousRead << c.pageRead;
    EXPECT_EQ(PreviousReadState(), c.previousRead);
    EXPECT_EQ(MessagePage().pageReadState, c.pageRead ? 1 : 0);
  }
}

struct SnapshotCalls {
  static inline std::vector<int> calls;  // 2 whole, 1 history part, 3 surface ids
};

// The snapshot follows the table flags joined with the global mode: 0x10000 in either suppresses
// it, 0x1 in either reduces it to the history part, and otherwise the surface ids are filled
// before the whole snapshot. The rewind flag looks at the table alone: -1 becomes 1, a table flag
// of 0x1 keeps the value, and other pages set it to 0. That is why a global 0x1 gives the history
// part but still ends at 0.
TEST_F(PageCycleTest, SnapshotAndRewindRequestsByPageFlags) {
  SetHook(&PageCycleHooks::recordSnapshot,
          [](bool historyOnly) { SnapshotCalls::calls.push_back(historyOnly ? 1 : 2); });
  SetHook(&PageCycleHooks::fillSurfaceIds, [] { SnapshotCalls::calls.push_back(3); });
  struct Case {
    int32_t tableFlags;
    int32_t globalMode;
    int32_t rewindBefore;
    std::vector<int> calls;
    int32_t rewindAfter;
  };
  const Case cases[] = {
      {0x0, 0, 1, {3, 2}, 0},   {0x1, 0, 1, {1}, 1},   {0x10000, 0, 1, {}, 0}, {0x10001, 0, 0, {}, 0},
      {0x0, 0x10000, 1, {}, 0}, {0x0, 0x1, 1, {1}, 0}, {0x1, 0, -1, {1}, 1},   {0x0, 0, -1, {3, 2}, 1},
  };
  for (const Case& c : cases) {
    SnapshotCalls::calls.clear();
    SetPages({{4, 1, 0, c.tableFlags}});
    GlobalPageMode() = c.globalMode;
    RewindStoredFlag() = c.rewindBefore;
    StartMain("IPageStart 4, 0");
    runner.Tick();
    EXPECT_EQ(SnapshotCalls::calls, c.calls) << c.tableFlags << " " << c.globalMode;
    EXPECT_EQ(RewindStoredFlag(), c.rewindAfter) << c.tableFlags << " " << c.rewindBefore;
  }
}

// The page's hook class lies from bit 24 up: 0x4000000 is class 4. Register 23 must share a bit
// with it (5 does, 2 and 0 do not), and register 24 must not, so a veto of 4 blocks the call.
TEST_F(PageCycleTest, PageStartHookIsACallThatReturnsAfterTheStatement) {
  struct Case {
    int32_t classes;
    int32_t veto;
    bool called;
  };
  for (const Case& c : {Case{0x5, 0, true}, Case{0x2, 0, false}, Case{0x5, 0x4, false}, Case{0, 0, false}}) {
    ResetScriptThreads();
    SetPages({{4, 1, 0, 0x4000000}});
    runner.AddScript("hook", ":h\nRegSet 200, 7\nReturn\n");
    PageCycle().hookFile = "hook.qbs";
    PageCycle().hookLabel = "h";
    // Register 200 is zeroed by the script just before the page start, so a 7 can only come from
    // the hook of this run.
    StartMain("RegSet 23, " + std::to_string(c.classes) + "\nRegSet 24, " + std::to_string(c.veto) +
              "\nRegSet 200, 0\nIPageStart 4, 0\nRegSet 201, 1");
    runner.Tick();
    EXPECT_EQ(runner.Reg(200), c.called ? 7 : 0) << c.classes;
    EXPECT_EQ(runner.Reg(201), 1) << c.classes;
    // The hook's Return has to pop the frame that the page start pushed, so the depth is back at
    // 0.
    EXPECT_EQ(CallStackAt(kMainCallStack).depth, 0) << c.classes;
  }
  EXPECT_TRUE(runner.boxes.empty());
}

TEST_F(PageCycleTest, PageStartHookAtAFullCallStackStopsTheScripts) {
  SetPages({{4, 1, 0, 0x1000000}});
  runner.AddScript("hook", ":h\nReturn\n");
  PageCycle().hookFile = "hook.qbs";
  PageCycle().hookLabel = "h";
  StartMain("RegSet 23, 1\nIPageStart 4, 0\nRegSet 201, 1");
  // The depth is raised by hand to the limit, so the hook's push has no room. It must be refused
  // before anything is written, which leaves the depth unchanged and the next statement unrun.
  CallStackAt(kMainCallStack).depth = kCallStackDepth;
  EXPECT_EQ(runner.Tick(), 1);
  EXPECT_EQ(runner.boxes, (std::vector<std::string>{"Call stack over.\n"}));
  EXPECT_EQ(runner.Reg(201), 0);
  EXPECT_EQ(CallStackAt(kMainCallStack).depth, kCallStackDepth);
}

// The hook is called at every page: a frame left by one that goes nowhere
// would pile up until the stack is full.
TEST_F(PageCycleTest, AMissingHookLabelTakesBackItsFrameAndGoesOn) {
  SetPages({{4, 1, 0, 0x1000000}});
  runner.AddScript("hook", ":h\nReturn\n");
  PageCycle().hookFile = "hook.qbs";
  PageCycle().hookLabel = "nothere";
  StartMain("RegSet 23, 1\nIPageStart 4, 0\nRegSet 201, 1");
  runner.Tick();
  // The missing label is reported once, yet the statement after the page start still runs, unlike
  // at a full stack.
  EXPECT_EQ(runner.boxes.size(), 1u);
  EXPECT_EQ(runner.Reg(201), 1);
  EXPECT_EQ(CallStackAt(kMainCallStack).depth, 0);
}

}  // namespace
}  // namespace emaki
