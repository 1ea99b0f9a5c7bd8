// MenuCtrl: defines and queries control windows and their items, and drives
// the cursor move and the scripted input playback.
#include <algorithm>

#include "input/input_hooks.h"
#include "input/key_state.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/statement_place.h"
#include "script/word_operations.h"
#include "ui/control_window_parts.h"

namespace emaki {
namespace {

// Runs the script command that sets up and queries control windows, their items, the cursor move
// and the scripted input. The handler fetches a result register, a window number and an operation,
// and the dispatcher sends the operation to the window, item or service group, which fetches its
// own further operands. Each operation hands back a result and a wait mark; the handler stores the
// result when the register is not negative and turns the mark into a tick wait. Windows and items
// are plain arrays of words, so one set of word operations serves both. The move and playback
// operations only edit shared state, which the per-tick steps then carry forward.
enum MenuOp : int32_t {
  kOpDefine = 0,
  kOpName = 1,
  kOpText = 2,
  kOpThread = 3,
  kOpWord = 16,
  kOpWords = 17,
  kOpWordTest = 18,
  kOpUsable = 19,
  kOpSuspend = 24,
  kOpItemDefine = 4096,
  kOpItemName = 4097,
  kOpItemText = 4098,
  kOpItemWord = 4112,
  kOpItemWords = 4113,
  kOpItemWordTest = 4114,
  kOpItemUsable = 4115,
  kOpItemRestartCells = 4128,
  kOpItemAction = 4352,
  kOpMoveSwitch = 8192,
  kOpMoveStart = 8208,
  kOpMoveRead = 8209,
  kOpMoveWait = 8210,
  kOpMoveResync = 8211,
  kOpPlaybackSetUp = 8224,
  kOpPlaybackRead = 8225,
  kOpPlaybackWait = 8226,
  kOpNothingFirst = 8240,
  kOpNothingLast = 8245,
  kOpReleaseWait = 8255,
  kOpClearAll = 0xFFFF,
};

constexpr int kMaxWordsSet = 10;
constexpr int32_t kMaxSuspend = 15;

// What one operation gives back: a result and whether the command waits.
struct Outcome {
  int32_t result = 0;
  bool wait = false;
};
Outcome Result(int32_t v) { return {v, false}; }
// "A result of 0 waits."
Outcome WaitWhileZero(int32_t v) { return {v, v == 0}; }

// word op value by the shared codes; a code that is no operation reads.
int32_t Operated(int32_t word, int32_t value, int32_t code) {
  ApplyWordOperation(code, &word, value);
  return word;
}

// Tests 240 to 245 give 1 or 0; another code hands the value back unchanged. A value of 6 gives 1
// under test 241 and 6 under test 0.
int32_t Tested(int32_t v, int32_t test) {
  switch (test) {
    case 240: return v == 0;
    case 241: return v != 0;
    case 242: return v > 0;
    case 243: return v >= 0;
    case 244: return v < 0;
    case 245: return v < 1;
    default: return v;
  }
}

struct Usability {
  bool defined;
  bool hidden;
  bool usable;
};
// Hidden is read from the state word, apart from the flags, so something hidden can still count as
// usable. WantTest decides whether that matters.
Usability UsabilityOf(const int32_t* flagsWord, const int32_t* stateWord) {
  const int32_t flags = *flagsWord;
  const bool defined = HasBits(flags, kCtlDefined);
  return {defined, HasBits(*stateWord, kStateHidden), defined && TakesInput(flags)};
}

// First want filters by visibility: 1 or more needs a defined, shown record, 0 an undefined or
// hidden one, and a negative value lets both through. Then mode 1 or more asks for usable, 0 for
// not usable, and a negative mode accepts what passed the filter.
int32_t WantTest(Usability u, int32_t mode, int32_t want) {
  const bool pass = want >= 1 ? (u.defined && !u.hidden) : want == 0 ? (!u.defined || u.hidden) : true;
  if (!pass) return 0;
  if (mode >= 1) return u.usable ? 1 : 0;
  if (mode == 0) return u.usable ? 0 : 1;
  return 1;
}

void FetchInts(OperandCursor* cursor, int32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = FetchIntOr(cursor, 0);
}

void StoreText(OperandCursor* cursor, int32_t* words, int bytes) {
  const std::string text = FetchText(cursor, static_cast<size_t>(bytes));
  StoreWordText(words, bytes, text.data(), text.size());
}

// Ops 16 to 18 on a record of `size` words (a window or an item).
Outcome WordOp(OperandCursor* cursor, int32_t op, int32_t* record, int size) {
  const int32_t index = FetchIntOr(cursor, -1);
  if (op == kOpWords) {
    // The cap matches the local array. Values beyond the tenth are not fetched.
    const int32_t count = std::min(FetchIntOr(cursor, 0), kMaxWordsSet);
    int32_t values[kMaxWordsSet] = {};
    FetchInts(cursor, values, std::max(count, 0));
    // The run is written whole or not at all. Comparing with size - count avoids the overflow that
    // index + count could have.
    if (index < 0 || count <= 0 || index > size - count) return {};
    std::copy(values, values + count, record + index);
    return {};
  }
  int32_t v[3] = {};
  FetchInts(cursor, v, op == kOpWordTest ? 3 : 2);
  if (index < 0 || index >= size) return {};
  const int32_t computed = Operated(record[index], v[0], v[1]);
  if (op == kOpWord) {
    record[index] = computed;
    return Result(computed);
  }
  // The computed value is only tested; the record keeps its word. With a word of 6, a mask
  // operation leaving 0 and a plain test, the command would wait.
  return WaitWhileZero(Tested(computed, v[2]));
}

// Tests 1 and 2 compare bits: 1 passes when word and value share none, 2 when word has none
// outside value. A word of 6 passes test 2 with value 7 but not with value 2. An unknown test
// never passes.
bool Passes(int32_t word, int32_t value, int32_t test) {
  switch (test) {
    case 1: return (word & value) == 0;
    case 2: return (Bits(word) & ~Bits(value)) == 0;
    case 240: return word != value;
    case 241: return word == value;
    case 242: return value >= word;
    case 243: return word < value;
    case 244: return word >= value;
    case 245: return value < word;
    default: return false;
  }
}

// Goes through all defined windows, whichever window the command named, and compares one word of
// each with value. With n of 1 or more, windows that fail the test get their suspend count raised;
// with n of 0 the count drops by one, and with a negative n it is cleared, where value is at least
// the word.
void Suspend(OperandCursor* cursor) {
  int32_t v[4] = {};
  FetchInts(cursor, v, 4);
  const int32_t n = v[0], index = v[1], value = v[2], test = v[3];
  // The index comes from the script and is used on every window, so it is checked once before the
  // loop.
  if (index < 0 || index >= kControlWindowWords) return;
  for (int w = 0; w < kControlWindowCount; ++w) {
    int32_t* words = EditControlWindow(w)->words.data();
    if (!HasBits(words[kWinFlags], kCtlDefined)) continue;
    const int32_t count = static_cast<int32_t>((Bits(words[kWinFlags]) & kWinSuspendMask) >> kWinSuspendShift);
    int32_t next = count;
    // A count of 3 becomes 4 here, and 15 stays 15. The test code plays no part in the lowering
    // branch.
    if (n >= 1) {
      if (!Passes(words[index], value, test)) next = std::min(count + 1, kMaxSuspend);
    } else if (value >= words[index]) {
      next = n < 0 ? 0 : std::max(count - 1, 0);
    }
    // SetBits only adds bits, so the old count has to be cleared first; otherwise 1 over 2 would
    // read as 3.
    ClearBits(words[kWinFlags], kWinSuspendMask);
    SetBits(words[kWinFlags], static_cast<uint32_t>(next) << kWinSuspendShift);
  }
}

// Sets the head words and the four values and clears the state. The name, text and thread entries
// are left alone, so defining a window again keeps them.
void DefineWindow(OperandCursor* cursor, int window, int32_t* words) {
  int32_t v[7] = {};
  FetchInts(cursor, v, 7);
  words[kWinNumber] = window;
  words[kWinKind] = v[0];
  // The defined bit is added whatever flags the script passes; Suspend skips windows without it.
  words[kWinFlags] = static_cast<int32_t>(Bits(v[1]) | kCtlDefined);
  words[kWinState] = 0;
  words[kWinObject] = v[2];
  std::copy(v + 3, v + 7, words + kWinValues);
}

// Stores the path of the running script beside the label, so the entry names both. Without a
// script slot the name is stored empty.
void SetThreadEntry(OperandCursor* cursor, int32_t* words) {
  const int32_t entry = FetchIntOr(cursor, -1);
  const std::string label = FetchText(cursor, kThreadLabelBytes);
  if (entry < 0 || entry >= kThreadEntries) return;
  const ScriptSlot* slot = GetScriptSlot(ScriptRun().scriptSlot);
  const std::string name = slot ? slot->path : std::string();
  // Entries are sized in bytes but the record is indexed in words, hence the division by 4.
  StoreWordText(words + kWinThreadNames + entry * (kThreadNameBytes / 4), kThreadNameBytes, name.data(), name.size());
  StoreWordText(words + kWinThreadLabels + entry * (kThreadLabelBytes / 4), kThreadLabelBytes, label.data(),
                label.size());
}

Outcome WindowOp(OperandCursor* cursor, int window, int32_t op) {
  ControlWindow& win = *EditControlWindow(window);
  int32_t* words = win.words.data();
  switch (op) {
    case kOpDefine: DefineWindow(cursor, window, words); return {};
    case kOpName: StoreText(cursor, words + kWinName, kWinNameBytes); return {};
    case kOpText: StoreText(cursor, words + kWinText, kWinTextBytes); return {};
    case kOpThread: SetThreadEntry(cursor, words); return {};
    case kOpWord:
    case kOpWords:
    case kOpWordTest: return WordOp(cursor, op, words, kControlWindowWords);
    case kOpUsable: {
      int32_t v[2] = {};
      FetchInts(cursor, v, 2);
      // The command waits until the window meets the test, and then the result is 1.
      return WaitWhileZero(WantTest(UsabilityOf(&words[kWinFlags], &words[kWinState]), v[0], v[1]));
    }
    case kOpSuspend: Suspend(cursor); return {};
    default: ReportUnknownOperation("MenuCtrl", op); return Result(window);
  }
}

// The values go to the second group of four, the words the value-step actions can move. The first
// four, which navigation builds its keys from, keep what they held.
void DefineItem(OperandCursor* cursor, int item, int32_t* words) {
  int32_t v[7] = {};
  FetchInts(cursor, v, 7);
  words[kItemNumber] = item;
  words[kItemKind] = v[0];
  words[kItemFlags] = static_cast<int32_t>(Bits(v[1]) | kCtlDefined);
  words[kItemState] = 0;
  words[kItemObject] = v[2];
  std::copy(v + 3, v + 7, words + kItemValues + 4);
}

Outcome ItemOp(OperandCursor* cursor, int window, int32_t op) {
  // The item number comes before all other item operands. When it gives no record, the operation
  // ends with result 0 and no further operand is fetched.
  const int32_t item = FetchIntOr(cursor, -1);
  int32_t* words = EditControlItem(window, item);
  if (!words) return {};
  const int32_t* win = EditControlWindow(window)->words.data();
  switch (op) {
    case kOpItemDefine: DefineItem(cursor, item, words); return {};
    case kOpItemName: StoreText(cursor, words + kItemName, kWinNameBytes); return {};
    case kOpItemText: StoreText(cursor, words + kItemText, kItemTextBytes); return {};
    // The item codes are translated to the window codes, because WordOp tells its three forms
    // apart by those.
    case kOpItemWord: return WordOp(cursor, kOpWord, words, kControlItemWords);
    case kOpItemWords: return WordOp(cursor, kOpWords, words, kControlItemWords);
    case kOpItemWordTest: return WordOp(cursor, kOpWordTest, words, kControlItemWords);
    case kOpItemUsable: {
      int32_t v[2] = {};
      FetchInts(cursor, v, 2);
      const Usability w = UsabilityOf(&win[kWinFlags], &win[kWinState]);
      const Usability i = UsabilityOf(&words[kItemFlags], &words[kItemState]);
      // An item counts as defined or usable only if its window does too, and a hidden window hides
      // it. An active item in a disabled window therefore fails a usable test.
      return WaitWhileZero(WantTest({w.defined && i.defined, w.hidden || i.hidden, w.usable && i.usable}, v[0], v[1]));
    }
    case kOpItemRestartCells: words[kItemCellStep] = words[kItemCellTimer] = 0; return {};
    case kOpItemAction: {
      const int32_t code = FetchIntOr(cursor, 0);
      // All binding words are fetched whatever the action needs, so the operand layout does not
      // depend on the code. The consumed count is not used here.
      int32_t args[kBindingWords] = {};
      FetchInts(cursor, args, kBindingWords);
      int consumed = 0;
      return Result(ControlItemAction(window, item, code, args, &consumed));
    }
    default: return {};
  }
}

// For the points, index 0 is x and 1 is y; for the progress, 0 is the ticks so far and 1 the
// length, which is the speed for a constant-speed move. Other selectors read 0.
int32_t MoveRead(int32_t what, int32_t index) {
  const CursorMove& m = EditCursorMove();
  const bool y = index == 1;
  switch (what) {
    case 0: return static_cast<int32_t>(m.word);
    case 1: return y ? m.start.y : index == 0 ? m.start.x : 0;
    case 2: return y ? m.target.y : index == 0 ? m.target.x : 0;
    case 3: return y ? m.length : index == 0 ? m.ticks : 0;
    default: return 0;
  }
}

int32_t PlaybackRead(int32_t what, int32_t channel, int32_t word) {
  const ScriptedPlayback& p = EditScriptedPlayback();
  if (what == 0) return static_cast<int32_t>(p.word);
  if (channel < 0 || channel >= kScriptedChannelCount) return 0;
  if (what == 1) return p.values[static_cast<size_t>(channel)];
  if (what != 2) return 0;
  const ScriptedInputChannel& c = p.channels[static_cast<size_t>(channel)];
  if (word == 0) return c.counter;
  if (word == 1) return c.step;
  if (word == 2) return c.stepCount;
  // Words 3 to 8 are the six step lengths; word 5 reads entry 2.
  return word >= 3 && word < 9 ? c.lengths[static_cast<size_t>(word - 3)] : 0;
}

// The low half of the word selects channels and the high half marks them finished. With
// 0x00010003, channels 0 and 1 are selected but only 0 is done, which leaves bit 1. No selected
// channel counts as finished.
bool EveryChannelFinished() {
  const uint32_t word = EditScriptedPlayback().word;
  return ((word & 0xFFFF) & ~(word >> 16)) == 0;
}

void ResyncCursor() {
  CursorRecord record;
  GetCursorRecord(&record);
  // Full screen takes the record's screen coordinates, a window its client coordinates, so the
  // stored position fits the current display mode.
  if (CurrentWindowInfo().fullScreen) {
    SetCursorPosValue({record.screenX, record.screenY});
  } else {
    SetCursorPosValue({record.clientX, record.clientY});
  }
}

Outcome ServiceOp(OperandCursor* cursor, int32_t window, int32_t op) {
  switch (op) {
    case kOpMoveSwitch: {
      const int32_t move = FetchIntOr(cursor, 0);
      const int32_t playback = FetchIntOr(cursor, 0);
      CursorMove& m = EditCursorMove();
      // Both positions are taken only on the change from off to on; switching on again in the
      // middle of a move leaves them alone.
      if (move != 0 && !m.on) m.position = m.remembered = GetCursorPos();
      m.on = move != 0;
      // The switch leaves the channels as they are. While it is off their counters stand still,
      // and they go on from there when it returns.
      EditScriptedPlayback().on = playback != 0;
      return {};
    }
    case kOpMoveStart: {
      int32_t v[4] = {};
      FetchInts(cursor, v, 4);
      CursorMove& m = EditCursorMove();
      // Keeping only the low half drops the finished bits of the previous move, so the new one
      // counts as running. It advances only while the move switch is on, which this operation does
      // not change.
      m.word = Bits(v[0]) & 0xFFFF;
      m.start = GetCursorPos();
      m.target = {v[1], v[2]};
      m.ticks = 0;
      m.length = v[3];
      return {};
    }
    case kOpMoveRead: {
      int32_t v[2] = {};
      FetchInts(cursor, v, 2);
      return Result(MoveRead(v[0], v[1]));
    }
    case kOpMoveWait: return CursorMoveRunning() ? Outcome{0, true} : Result(1);
    case kOpMoveResync: ResyncCursor(); return {};
    case kOpPlaybackSetUp: {
      int32_t v[4] = {};
      FetchInts(cursor, v, 4);
      std::array<int32_t, kScriptedStepLengths> d{};
      FetchInts(cursor, d.data(), kScriptedStepLengths);
      SetUpPlayback(Bits(v[0]), v[1], v[2], v[3], d);
      return {};
    }
    case kOpPlaybackRead: {
      int32_t v[3] = {};
      FetchInts(cursor, v, 3);
      return Result(PlaybackRead(v[0], v[1], v[2]));
    }
    case kOpPlaybackWait: return EveryChannelFinished() ? Result(1) : Outcome{0, true};
    // Reads the real button masks and not the input copy, so a scripted release does not end this
    // wait. The result is 0 either way.
    case kOpReleaseWait: return {0, GetButtonMasks().words.released == 0};
    default:
      // These codes are accepted without fetching operands and without a report.
      if (op >= kOpNothingFirst && op <= kOpNothingLast) return {};
      ReportUnknownOperation("MenuCtrl", op);
      return Result(window);
  }
}

bool IsServiceOp(int32_t op) { return op >= kOpMoveSwitch && op <= kOpReleaseWait; }
// Lists the codes one by one, so an unlisted number in the same range falls through to WindowOp
// and is reported as unknown.
bool IsItemOp(int32_t op) {
  switch (op) {
    case kOpItemDefine:
    case kOpItemName:
    case kOpItemText:
    case kOpItemWord:
    case kOpItemWords:
    case kOpItemWordTest:
    case kOpItemUsable:
    case kOpItemRestartCells:
    case kOpItemAction: return true;
    default: return false;
  }
}

Outcome RunMenuOp(OperandCursor* cursor, int32_t window, int32_t op) {
  // Clearing comes before the window check, so it works with any window number. It resets the
  // records only; the cursor move, playback and input copy live elsewhere and survive it, unlike
  // in ResetControlWindows.
  if (op == kOpClearAll) {
    ResetControlWindowRecords();
    return Result(window);
  }
  // Service operations need a valid window number too, although they work on shared state and not
  // on that window.
  if (!IsControlWindowNumber(window)) return {};
  if (IsServiceOp(op)) return ServiceOp(cursor, window, op);
  if (IsItemOp(op)) return ItemOp(cursor, window, op);
  return WindowOp(cursor, window, op);
}

void MenuCtrl(OperandCursor* cursor) {
  // A closed gate returns before any operand is fetched, so neither a register nor a record
  // changes.
  if (ReplayGateClosed()) return;
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t window = FetchIntOr(cursor, -1);
  const int32_t op = FetchIntOr(cursor, -1);
  const Outcome outcome = RunMenuOp(cursor, window, op);
  // The result is stored even when the command waits, so the register holds the failing value in
  // the meantime. A negative register discards it.
  if (reg >= 0) SetRegister(reg, outcome.result);
  if (outcome.wait) AddResultFlags(kResultWaitTick);
}

}  // namespace

void BindControlWindowCommands() { BindRunHandler("MenuCtrl", MenuCtrl); }

}  // namespace emaki
