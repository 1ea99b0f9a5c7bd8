#include "services/page_cycle.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/built_in_box.h"
#include "input/buttons.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/instruction.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"
#include "services/choice_marks.h"
#include "services/history.h"
#include "services/page_table.h"
#include "services/read_marks.h"
#include "services/rewind_ring.h"
#include "services/run_modes.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_colours.h"

namespace emaki {

namespace {

constexpr int32_t kContinuationPage = 0x1;
constexpr int32_t kNoSnapshot = 0x10000;
constexpr int32_t kNoPage = -1;
constexpr int kPageKindShift = 28;
constexpr uint32_t kSkipBits = kRunModeSkipRequested | kRunModeSkipActive;
constexpr uint32_t kAutoBits = kRunModeAutoRequested | kRunModeAutoActive;
constexpr uint32_t kReplayEndKeyState = 0x04 | 0x08 | 0x40 | 0x80;
constexpr uint32_t kKeyStateAutoKeys = 0x80;
constexpr uint32_t kSlowRepeatVetoButton = 0x10;
constexpr int32_t kRegisterHookClasses = 23;
constexpr int32_t kRegisterHookVeto = 24;
constexpr int32_t kRegisterSlowRepeatVeto = 94;
constexpr int32_t kRegisterFastModeVeto = 150;

PageCycleState g_state;
PageCycleHooks g_hooks;
std::array<ReplayStepRecord, kReplayStepRecordCount> g_records;
std::array<int32_t, 8> g_pens{};

// Not the gate itself: a page end is where a replay ends, never a command
// it goes past (the gate's count could end it there a second time).
bool Replaying() {
  const ScriptRunState& run = ScriptRun();
  return (run.runModeFlags & kRunModeReplay) && run.objectIndex == run.replayObject;
}

int32_t TableFlags(int32_t page) { return PageFlags(page & kHistoryPageMask); }

// ---- IPageStart ----

void PageStartTextState(int32_t page) {
  MessagePageWords& words = MessagePage();
  if (PageFlags(page) & kContinuationPage) {
    words.pageStartFlags = (words.pageStartFlags & ~0xFF) | (words.pageStartFlags & 0x1F) | 0x10;
  } else {
    words.pageStartFlags = 1;
    // Only the name plate's pair: the first pair is where the backlog put
    // a replayed page's text, and the replay runs through this start.
    words.messageOffsets[2] = 0;
    words.messageOffsets[3] = 0;
  }
  LastVoice().recorded = 0;
}

bool PushReturnFrame() {
  ScriptRunState& run = ScriptRun();
  CallStack& stack = CallStackOf(run.objectIndex);
  if (stack.depth >= kCallStackDepth) return false;
  CallFrame& frame = stack.frames[static_cast<size_t>(stack.depth++)];
  const ScriptSlot* slot = GetScriptSlot(run.scriptSlot);
  const std::string path = slot ? slot->path : std::string();
  frame.scriptName.fill(0);
  std::memcpy(frame.scriptName.data(), path.data(), std::min(path.size(), size_t{kCallFrameNameSize - 1}));
  frame.returnOffset = run.nextInstruction * static_cast<int32_t>(kInstructionFileSize);
  return true;
}

void RunPageStartHook(int32_t pageFlags) {
  const auto classes = static_cast<uint32_t>(GetRegister(kRegisterHookClasses));
  const auto veto = static_cast<uint32_t>(GetRegister(kRegisterHookVeto));
  const auto flags = static_cast<uint32_t>(pageFlags);
  if (classes == 0 || (flags & (classes << 24)) == 0 || (flags & (veto << 24)) != 0) return;
  // No hook file set (IQSaveCtrl 128): there is nothing to call, and a call
  // frame pushed for it would never be popped.
  if (g_state.hookFile.empty()) return;
  if (!PushReturnFrame()) {
    ShowBuiltInBox("Call stack over.\n");
    StopScriptsForFault();
    return;
  }
  // A missing hook shows its box and takes back its frame: it is called at
  // every page, and the frames left would end the game at the 33rd.
  int slot = 0;
  const int32_t position = FindExtLabel(&slot, -1, g_state.hookFile, g_state.hookLabel.c_str(), true);
  ScriptRunState& run = ScriptRun();
  if (position == kNoPosition || slot == 0) {
    CallStack& stack = CallStackOf(run.objectIndex);
    if (stack.depth > 0) --stack.depth;
    return;
  }
  run.scriptSlot = slot;
  StoreRunningScript(slot);
  run.scriptFile = g_state.hookFile.substr(0, kScriptFileNameSize - 1);
  JumpTo(position);
}

// Whether the IPageStart statement starting at `at` has its page number
// written as a number (the page table knows only such pages).
bool PageNumberWritten(int32_t at) {
  const ScriptSlot* slot = GetScriptSlot(ScriptRun().scriptSlot);
  if (!slot || at < 0 || static_cast<size_t>(at) >= slot->script.code.size()) return true;
  const Instruction& first = slot->script.code[static_cast<size_t>(at)];
  return !first.IsValue() || first.index == kTagInt;
}

void IPageStart(OperandCursor* cursor) {
  const int32_t page = FetchIntOr(cursor, 0);
  FetchIntOr(cursor, 0);  // the page-table scan's flags
  PageStartTextState(page);
  if (ReplayGateClosed()) return;

  ScriptRunState& run = ScriptRun();
  MessagePageWords& words = MessagePage();
  // Before a handler runs the jump target is its own statement's start.
  PageStatementOffset() = run.jumpTarget * static_cast<int32_t>(kInstructionFileSize);
  words.currentPage = static_cast<int32_t>(static_cast<uint32_t>(page & kHistoryPageMask) |
                                           (static_cast<uint32_t>(words.currentPageKind & 0xF) << kPageKindShift));
  const int32_t pageFlags = PageFlags(page) | GlobalPageMode();
  words.currentPageFlags = pageFlags;

  RecordPageInHistory(words.currentPage, pageFlags);
  if (!PageNumberWritten(run.jumpTarget)) NotePageNumberWorkedOut(page & kHistoryPageMask);

  if (!(pageFlags & kNoSnapshot)) {
    const bool continuation = (pageFlags & kContinuationPage) != 0;
    if (!continuation && g_hooks.fillSurfaceIds) g_hooks.fillSurfaceIds();
    if (g_hooks.recordSnapshot) g_hooks.recordSnapshot(continuation);
  }

  // The page just restored from the ring is not stored again.
  int32_t& stored = RewindStoredFlag();
  if (stored == -1) {
    stored = 1;
  } else if (!(PageFlags(page) & kContinuationPage)) {
    stored = 0;
  }

  CarryOutSwallowRequests();

  PreviousReadState() = words.pageReadState;
  words.pageReadState = TestReadPage(page);

  const uint32_t mode = run.runModeFlags;
  const bool unread = words.pageReadState == 0;
  if (((mode & kRunModeStopAfterRead) && unread && PreviousReadState() != 0) ||
      ((mode & kRunModeStopAtUnread) && unread)) {
    run.runModeFlags &= ~kSkipBits;
  }

  g_state.autoElapsed = 0;
  if (!(pageFlags & kNoSnapshot) && g_hooks.pageStarted) g_hooks.pageStarted();
  RunPageStartHook(pageFlags);
}

// ---- IPageEnd ----

MessageWindow& WindowOf(int32_t textObject, int* index) {
  auto& table = MessageWindowTable();
  for (int i = 0; i < kMessageWindowCount; ++i) {
    if (table[static_cast<size_t>(i)].textObject == textObject) {
      *index = i;
      return table[static_cast<size_t>(i)];
    }
  }
  *index = 0;
  return table[0];
}

void PlaceWaitMark(MessageWindow& w) {
  const int32_t scale = WindowScale(w);
  const ObjectRecord* object = GetObject(w.textObject);
  const int32_t objectX = object ? (*object)[kPosX] : 0;
  const int32_t objectY = object ? (*object)[kPosY] : 0;
  const int32_t xRule = w.waitPosFlags & 0xFF;
  const int32_t yRule = (w.waitPosFlags >> 8) & 0xFF;
  w.waitMarkX = ((xRule & 1) ? w.waitPosX : 0) + ((xRule & 2) ? 0 : w.penX / scale) + ((xRule & 4) ? 0 : objectX);
  w.waitMarkY = ((yRule & 1) ? w.waitPosY : 0) + ((yRule & 2) ? 0 : w.penY / scale) + ((yRule & 4) ? 0 : objectY);
  const int32_t current = MessagePage().currentPage;
  w.waitMarkKind = current == kNoPage ? 0 : (TableFlags(current) >> 8) & 0xF;
  w.waitStarted = 1;
}

bool SlowRepeatVetoed() {
  return GetRegister(kRegisterSlowRepeatVeto) != 0 && (GetButtonMasks().words.slowRepeat & kSlowRepeatVetoButton);
}

// Auto ends on a held key, so a click over a window button is vetoed for
// as long as it is held, not only in its repeat ticks: else the ticks
// between would end auto that the button has just turned on.
bool HeldOverWindowButton() {
  return GetRegister(kRegisterSlowRepeatVeto) != 0 && (GetButtonMasks().words.held & kSlowRepeatVetoButton);
}

// The step's record and the page-end pens, as a page end of a replay
// leaves them.
void RecordReplayStep(const MessageWindow& w) {
  const int32_t step = History().replayStep;
  if (step >= 0 && step < kReplayStepRecordCount) {
    ReplayStepRecord& record = g_records[static_cast<size_t>(step)];
    record.pens = g_pens;
    record.voice = LastVoice().recorded ? LastVoice().words : std::array<int32_t, 4>{-1, 0, 0, 0};
  }
  const int32_t scale = WindowScale(w);
  for (size_t i = 0; i < 4; ++i) {
    g_pens[2 * i] = w.penX / scale;
    g_pens[2 * i + 1] = w.penY / scale;
  }
}

// Back to the caller of the replay: its frame popped, its script entered.
// The page may end, or be cut, inside calls of its own: their frames go
// with it, down to the one IMsgDisp pushed.
void EndReplay() {
  ScriptRunState& run = ScriptRun();
  CallStack& stack = CallStackOf(run.objectIndex);
  const int32_t returnDepth = ReplayReturnDepth();
  ForgetReplayReturnDepth();
  if (returnDepth >= 0 && returnDepth < stack.depth) stack.depth = returnDepth + 1;
  if (stack.depth <= 0) {
    ShowBuiltInBox("Call stack under.\n");
    StopScriptsForFault();
    return;
  }
  const CallFrame& frame = stack.frames[static_cast<size_t>(--stack.depth)];
  const std::string name(frame.scriptName.data());
  const int slot = LoadScript(-1, name);
  if (slot == 0) return;
  run.scriptFile = name;
  run.scriptSlot = slot;
  StoreRunningScript(slot);
  run.runModeFlags &= ~kRunModeReplay;
  run.replayObject = -1;
  ActiveTextPalette() = kPaletteNormal;
  MessageKeyTable().state |= kReplayEndKeyState;
  JumpTo(frame.returnOffset / static_cast<int32_t>(kInstructionFileSize));
}

// The replay passed a page end: on into the next continuation page, or
// back to the caller of the replay.
void ReplayPageEnd(MessageWindow& w) {
  HistoryList& history = History();
  const int32_t step = history.replayStep;
  RecordReplayStep(w);
  const int32_t next = history.displayCursor + step + 1;
  // Steps stop at the records kept; a longer chain ends the replay there.
  if (next >= 0 && next < history.count && step + 1 < kReplayStepRecordCount &&
      (TableFlags(history.entries[static_cast<size_t>(next)]) & kContinuationPage)) {
    ++history.replayStep;
    ActiveTextPalette() = IsReplayAtTarget() ? kPaletteReplayAtTarget : kPaletteReplay;
    return;
  }
  EndReplay();
}

void Advance(MessageWindow& w) {
  w.waitKeyHeld = 0;
  w.waitStarted = 0;
  MessagePage().currentPage = kNoPage;
  AddResultFlags(kResultYield);
}

void Wait() { AddResultFlags(kResultWaitTick); }

// 1: the hiding changed this tick and the command waits.
bool ApplyHideRequests(MessageWindow& w) {
  HideListState& h = HideList();
  if (w.flags < 0 || h.count == 0) return false;
  const bool showing = h.hiddenState != 0 && h.showRequest != 0;
  const bool hiding = h.hiddenState == 0 && h.hideRequest != 0;
  if (!showing && !hiding) return false;
  ApplyMessageHide();
  w.waitKeyHeld = hiding ? 1 : 0;
  return true;
}

void AutoWait(MessageWindow& w) {
  ScriptRunState& run = ScriptRun();
  if (!w.waitStarted) PlaceWaitMark(w);
  const MessageKeys& keys = MessageKeyTable();
  if ((keys.state & kKeyStateAutoKeys) && GetRegister(kRegisterFastModeVeto) == 0 &&
      (GetButtonMasks().words.held & keys.Mask(9)) && !HeldOverWindowButton()) {
    run.runModeFlags &= ~kAutoBits;
    w.waitStarted = 0;
    return Wait();
  }
  g_state.autoElapsed += kAutoTickMs;
  const MessagePageWords& words = MessagePage();
  const int32_t limit = words.autoWaitSettings[words.pageReadState != 0 ? 1 : 0];
  const bool voice = g_hooks.isVoicePlaying && g_hooks.isVoicePlaying(-1) != 0;
  if (g_state.autoElapsed >= limit && !voice) {
    w.waitStarted = 0;
    MessagePage().currentPage = kNoPage;
    return AddResultFlags(kResultYield);
  }
  Wait();
}

void KeyWait(MessageWindow& w) {
  const MessageKeys& keys = MessageKeyTable();
  const bool keysOn = (keys.state & kKeyStateEndPageWait) != 0 && !SlowRepeatVetoed();
  const bool pressed = (GetButtonMasks().words.slowRepeat & keys.Mask(2)) != 0;
  if (!w.waitStarted && !w.waitKeyHeld) {
    // A key already down when the wait begins must go up first.
    if (keysOn && pressed) w.waitKeyHeld = 1;
    PlaceWaitMark(w);
  }
  if (!w.waitKeyHeld) {
    if (keysOn && pressed) return Advance(w);
    // The mark placed, no key held: the same again until a key comes.
    ClaimInputWait();
    return Wait();
  }
  if (keysOn && !pressed) w.waitKeyHeld = 0;
  Wait();
}

void IPageEnd(OperandCursor* cursor) {
  int32_t textObject = FetchIntOr(cursor, 0);
  const int32_t wait = FetchIntOr(cursor, 1);
  const bool replaying = Replaying();
  if (replaying) textObject = MessagePage().replayWindowObject;
  int index = 0;
  MessageWindow& w = WindowOf(textObject, &index);
  if (replaying) return ReplayPageEnd(w);

  const int32_t scale = WindowScale(w);
  for (size_t i = 0; i < 4; ++i) {
    g_pens[2 * i] = w.penX / scale;
    g_pens[2 * i + 1] = w.penY / scale;
  }

  CarryOutSwallowRequests();
  ScriptRunState& run = ScriptRun();
  MessagePageWords& words = MessagePage();
  if (words.currentPage != kNoPage) {
    const int32_t page = words.currentPage & kHistoryPageMask;
    if (!TestReadPage(page)) MarkPageRead(page);
  }

  if (run.runModeFlags & kRunModeSkipActive) {
    if (g_state.skipCounter > 0) {
      --g_state.skipCounter;
    } else {
      if (g_hooks.endTicksEarly) g_hooks.endTicksEarly();
      g_state.skipCounter = g_state.skipInterval > 0 ? g_state.skipInterval - 1 : 0;
    }
  }

  if (run.object) (*run.object)[kMessageWindowIndex] = index;
  CurrentWindow() = &w;
  CurrentWindowObject() = w.textObject;

  if (wait == 0) {
    w.waitKeyHeld = 0;
    w.waitStarted = 0;
    words.currentPage = kNoPage;
    return;
  }

  if (ApplyHideRequests(w)) return Wait();
  const HideListState& h = HideList();
  if ((h.hiddenState != 0 || ((h.cursorHideWord >> 16) & 0xFF) != 0) && w.flags >= 0) {
    w.waitKeyHeld = 1;
    return Wait();
  }

  if (run.runModeFlags & kRunModeSkipActive) return Advance(w);
  if (run.runModeFlags & kRunModeAutoActive) return AutoWait(w);
  KeyWait(w);
}

}  // namespace

std::array<ReplayStepRecord, kReplayStepRecordCount>& ReplayStepRecords() { return g_records; }

std::array<int32_t, 8>& PageEndPens() { return g_pens; }

PageCycleState& PageCycle() { return g_state; }

template <>
PageCycleHooks& HookStorage<PageCycleHooks>() {
  return g_hooks;
}
const PageCycleHooks& PageCycleHooksTable() { return g_hooks; }

int32_t* PageEndStepRect(int32_t pair, int32_t rect) {
  if (pair < 0 || pair >= kReplayStepRecordCount || rect < 0 || rect > 1) return nullptr;
  return g_records[static_cast<size_t>(pair)].pens.data() + 4 * rect;
}

int32_t* StepVoiceRecord(int32_t record) {
  if (record < 0 || record >= kReplayStepRecordCount) return nullptr;
  return g_records[static_cast<size_t>(record)].voice.data();
}

void EndLoopingReplay() {
  if (!Replaying()) return;
  int index = 0;
  RecordReplayStep(WindowOf(MessagePage().replayWindowObject, &index));
  SayReplayEndedInLoop();
  EndReplay();
}

void BindPageCycleCommands() {
  BindRunHandler("IPageStart", IPageStart);
  BindRunHandler("IPageEnd", IPageEnd);
}

void ResetPageCycle() {
  g_state = PageCycleState{};
  g_records.fill(ReplayStepRecord{});
  g_pens.fill(0);
  MessagePage().currentPage = kNoPage;
  MessagePage().currentPageFlags = 0;
}

}  // namespace emaki
