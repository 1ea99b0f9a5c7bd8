// The real program's wiring after the real start-up: every hook some module
// calls is installed except the pending ones, the rows still awaiting
// handlers are exactly the command table's list, and the start-up keeps
// what the global save brought.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "display/display_hooks.h"
#include "files/file_access.h"
#include "input/input_hooks.h"
#include "movie/movie_hooks.h"
#include "platform/display_window.h"
#include "platform/message_box.h"
#include "scene/scene_hooks.h"
#include "script/command_table.h"
#include "script/expression_functions.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/script_threads.h"
#include "services/choice_marks.h"
#include "services/config_commands.h"
#include "services/input_commands.h"
#include "services/page_cycle.h"
#include "services/page_snapshot.h"
#include "services/read_marks.h"
#include "shell/message_loop.h"
#include "shell/pending_services.h"
#include "shell_fixture.h"
#include "text/message_hooks.h"
#include "text/text_box.h"

namespace emaki {
namespace {

using test::ShellTest;

struct HookField {
  std::string name;
  bool installed;
};

// One entry per field; the size checks make a new field fail to compile
// here until it is listed.
#define EMAKI_HOOK(table, field) \
  HookField { #table "::" #field, table##Table().field != nullptr }

template <typename Table>
constexpr bool FieldCount(size_t n) {
  return sizeof(Table) == n * sizeof(void*);
}

static_assert(FieldCount<InputHooks>(8));
static_assert(FieldCount<ScriptHostHooks>(6));
static_assert(FieldCount<ScriptInputReaders>(4));
static_assert(FieldCount<MessageHooks>(16));
static_assert(FieldCount<TextBoxHooks>(3));
static_assert(FieldCount<ChoiceHistoryHooks>(3));
static_assert(FieldCount<PageCycleHooks>(5));
static_assert(FieldCount<ConfigHooks>(6));
static_assert(FieldCount<SceneHooks>(6));
static_assert(FieldCount<DisplayHooks>(3));
static_assert(FieldCount<MovieHooks>(1));
static_assert(FieldCount<PageSnapshotHooks>(12));
static_assert(FieldCount<InputCommandHooks>(1));
using MessageBoxHooks = platform::MessageBoxHooks;
static_assert(FieldCount<MessageBoxHooks>(2));

const ScriptInputReaders& ScriptInputReadersTable() { return HookStorage<ScriptInputReaders>(); }
const MessageBoxHooks& MessageBoxHooksTable() { return HookStorage<MessageBoxHooks>(); }
static_assert(FieldCount<FileLineHooks>(1));
const FileLineHooks& FileLineHooksTable() { return HookStorage<FileLineHooks>(); }

std::vector<HookField> EveryHook() {
  return {
      EMAKI_HOOK(InputHooks, windowInfo),
      EMAKI_HOOK(InputHooks, warpCursor),
      EMAKI_HOOK(InputHooks, runModeFlags),
      EMAKI_HOOK(InputHooks, setRunModeFlags),
      EMAKI_HOOK(InputHooks, messageKeys),
      EMAKI_HOOK(InputHooks, fastModeVeto),
      EMAKI_HOOK(InputHooks, windowButtonHover),
      EMAKI_HOOK(InputHooks, redrawWindow),
      EMAKI_HOOK(ScriptHostHooks, appRunning),
      EMAKI_HOOK(ScriptHostHooks, loadRequestedSave),
      EMAKI_HOOK(ScriptHostHooks, historyReplayStep),
      EMAKI_HOOK(ScriptHostHooks, resetFramePacing),
      EMAKI_HOOK(ScriptHostHooks, mainScriptEnded),
      EMAKI_HOOK(ScriptHostHooks, replayLoops),
      EMAKI_HOOK(ScriptInputReaders, cursorX),
      EMAKI_HOOK(ScriptInputReaders, cursorY),
      EMAKI_HOOK(ScriptInputReaders, keyState),
      EMAKI_HOOK(ScriptInputReaders, heldButtons),
      EMAKI_HOOK(MessageHooks, setRunModeFlags),
      EMAKI_HOOK(MessageHooks, requestFullRedraw),
      EMAKI_HOOK(MessageHooks, testGlobalFlag),
      EMAKI_HOOK(MessageHooks, setGlobalValue),
      EMAKI_HOOK(MessageHooks, playPcm),
      EMAKI_HOOK(MessageHooks, stopPcm),
      EMAKI_HOOK(MessageHooks, pageEndRect),
      EMAKI_HOOK(MessageHooks, voiceRecord),
      EMAKI_HOOK(MessageHooks, startMotion),
      EMAKI_HOOK(MessageHooks, motionStatus),
      EMAKI_HOOK(MessageHooks, motionProgram),
      EMAKI_HOOK(MessageHooks, motionStep),
      EMAKI_HOOK(MessageHooks, motionDefFlags),
      EMAKI_HOOK(MessageHooks, standPart),
      EMAKI_HOOK(MessageHooks, loadPicture),
      EMAKI_HOOK(MessageHooks, motionAwaitsTarget),
      EMAKI_HOOK(TextBoxHooks, currentWindowObject),
      EMAKI_HOOK(TextBoxHooks, messageOffsetSum),
      EMAKI_HOOK(TextBoxHooks, drawObject),
      EMAKI_HOOK(ChoiceHistoryHooks, newestPage),
      EMAKI_HOOK(ChoiceHistoryHooks, setNewestChoice),
      EMAKI_HOOK(ChoiceHistoryHooks, displayedChoice),
      EMAKI_HOOK(PageCycleHooks, recordSnapshot),
      EMAKI_HOOK(PageCycleHooks, fillSurfaceIds),
      EMAKI_HOOK(PageCycleHooks, endTicksEarly),
      EMAKI_HOOK(PageCycleHooks, isVoicePlaying),
      EMAKI_HOOK(PageCycleHooks, pageStarted),
      EMAKI_HOOK(ConfigHooks, fullScreenFlag),
      EMAKI_HOOK(ConfigHooks, setFullScreenFlag),
      EMAKI_HOOK(ConfigHooks, switchToFullScreen),
      EMAKI_HOOK(ConfigHooks, switchToWindowed),
      EMAKI_HOOK(ConfigHooks, setFrameSkipCap),
      EMAKI_HOOK(ConfigHooks, restartFrameClock),
      EMAKI_HOOK(SceneHooks, moviePollEvents),
      EMAKI_HOOK(SceneHooks, movieFindById),
      EMAKI_HOOK(SceneHooks, lockMovieSlot),
      EMAKI_HOOK(SceneHooks, unlockMovieSlot),
      EMAKI_HOOK(SceneHooks, updateCursor),
      EMAKI_HOOK(SceneHooks, firstWaitingMark),
      EMAKI_HOOK(DisplayHooks, reapplyCamera),
      EMAKI_HOOK(DisplayHooks, fileIdOf),
      EMAKI_HOOK(DisplayHooks, pageMode),
      EMAKI_HOOK(MovieHooks, masterVolume),
      EMAKI_HOOK(PageSnapshotHooks, saveMotion),
      EMAKI_HOOK(PageSnapshotHooks, checkMotion),
      EMAKI_HOOK(PageSnapshotHooks, restoreMotion),
      EMAKI_HOOK(PageSnapshotHooks, finishMotion),
      EMAKI_HOOK(PageSnapshotHooks, saveSchedule),
      EMAKI_HOOK(PageSnapshotHooks, checkSchedule),
      EMAKI_HOOK(PageSnapshotHooks, restoreSchedule),
      EMAKI_HOOK(InputCommandHooks, retakeControlInput),
      EMAKI_HOOK(PageSnapshotHooks, saveMenus),
      EMAKI_HOOK(PageSnapshotHooks, checkMenus),
      EMAKI_HOOK(PageSnapshotHooks, restoreMenus),
      EMAKI_HOOK(MessageBoxHooks, place),
      EMAKI_HOOK(MessageBoxHooks, beforeHold),
      EMAKI_HOOK(PageSnapshotHooks, withoutPopupMenus),
      EMAKI_HOOK(PageSnapshotHooks, endPopupMenus),
      EMAKI_HOOK(FileLineHooks, runningStatement),
  };
}

#undef EMAKI_HOOK

TEST_F(ShellTest, EveryHookButThePendingOnesIsInstalled) {
  ASSERT_EQ(Start(), 0);
  std::set<std::string> missing;
  for (const HookField& h : EveryHook())
    if (!h.installed) missing.insert(h.name);
  std::set<std::string> pending;
  for (const PendingHook& p : kPendingHooks) pending.insert(p.hook);
  // A pending hook that is installed now leaves the list as well.
  EXPECT_EQ(missing, pending);
}

TEST_F(ShellTest, RowsAwaitingHandlersAreExactlyTheTablesList) {
  ASSERT_EQ(Start(), 0);
  std::vector<int> listed;
  for (const RowRange& r : RowsAwaitingHandlers())
    for (int row = r.first; row <= r.last; ++row) listed.push_back(row);
  const std::vector<int> unbound = UnboundCommandRows();
  for (int row : unbound)
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), row) != listed.end()) << "unbound, not listed: " << row;
  for (int row : listed) {
    EXPECT_TRUE(std::find(unbound.begin(), unbound.end(), row) != unbound.end()) << "bound, still listed: " << row;
    EXPECT_TRUE(IsAwaitingHandler(row)) << row;
  }
}

// Rows that do nothing by design are bound, not awaited; the displacement
// grids and raster tables beside them are real commands still to come.
TEST_F(ShellTest, NoEffectRowsAreBoundAndRealOnesAwaited) {
  ASSERT_EQ(Start(), 0);
  auto rowOf = [](std::string_view name) {
    for (int r = 0; r < kCommandCount; ++r)
      if (name == CommandRow(r).name) return r;
    return -1;
  };
  for (const char* name : {"DebugS", "DebugPrintf", "EndIf", "EndSwitch", "MdlInit", "TweenCtrl", "CStencil",
                           "CReductR", "CRotate", "GLineAlloc", "GLineAuto", "PDivAlloc", "PDivAuto", "GFillAlloc",
                           "GFillSet", "MsgReinit", "ShellExit", "ExtGame", "SysReset"}) {
    const int row = rowOf(name);
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  // The grid, raster and map commands share family names with no-effect rows
  // but are real: bound by the scene.
  for (const char* name : {"PDiv16Alloc", "PDiv16Auto", "RstExAlloc", "RstExAuto", "AxisMapCtrl", "PrmMapCtrl"}) {
    const int row = rowOf(name);
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  // The movie, system voice and popup commands are bound from above.
  for (const char* name : {"MovieS", "SysVoice", "ExCmdCtrl"}) {
    const int row = rowOf(name);
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
}

// The start-up centres the cursor through the input layer, which moves the
// pointer itself (the keyboard cursor moves take the same way).
TEST_F(ShellTest, CursorMovesReachThePointer) {
  ASSERT_EQ(Start(), 0);
  int x = -1, y = -1;
  ASSERT_TRUE(platform::LastPointerWarp(&x, &y));
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  SetCursorClientPos(120, 45);
  ASSERT_TRUE(platform::LastPointerWarp(&x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 45);
}

// ReadGlobalSave runs before InitGame: the marks it brought must survive
// the start-up's resets.
TEST_F(ShellTest, StartUpKeepsTheMarksOfTheGlobalSave) {
  MarkPageRead(12);
  OperateChoiceBits(12, 0, 0x5);
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(TestReadPage(12), 1);
  EXPECT_EQ(ChoiceBits(12), 0x5u);
}

// Without a hook file (IQSaveCtrl 128) a page of a hooked class calls
// nothing: no frame, no box, and many such pages do not stop the game.
TEST_F(ShellTest, PageOfAHookedClassWithoutHookFileCallsNothing) {
  std::vector<std::string> boxes;
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return platform::kButtonOk;
  });
  // Class 1 hooked, every page of class 1 (bit 24 of the page flags).
  std::string script = ":s\n@23 = 1\nIGblPageMode 0x1000000\n@20 = 0\n:page\n";
  script += "IPageStart 1\n@20 = @20 + 1\nIf @20 < 40 \"page\"\n@21 = 1\n:end\nWait 1\nJump \"end\"\n";
  ASSERT_EQ(Start(script), 0);
  for (int i = 0; i < 5 && GetRegister(21) == 0; ++i) RunLoopTurn();
  platform::SetMessageBoxResponder(nullptr);
  EXPECT_EQ(GetRegister(20), 40);
  EXPECT_EQ(GetRegister(21), 1);
  EXPECT_EQ(CallStackOf(kMainContextObject).depth, 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
}  // namespace emaki
