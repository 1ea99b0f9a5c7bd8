#include "services/run_modes.h"

#include "input/buttons.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "services/choice_marks.h"
#include "services/read_marks.h"
#include "text/message_window.h"

namespace emaki {

namespace {

int g_fastMode = 0;
int32_t g_globalPageMode = 0;

constexpr uint32_t kSkipBits = kRunModeSkipRequested | kRunModeSkipActive;
constexpr uint32_t kAutoBits = kRunModeAutoRequested | kRunModeAutoActive;
constexpr uint32_t kEndsAutoSwallow = kRunModeSwallowAutoKeys | kAutoBits | kRunModeReleaseFirst;
constexpr uint32_t kEndsSkipSwallow = kRunModeSwallowSkipKeys | kSkipBits | kRunModeReleaseFirst;
constexpr int kAutoSwallowMask = 9;
constexpr int kSkipSwallowMask = 7;

// ---- script commands ----

void ISkipGet(OperandCursor* cursor) {
  const int32_t r = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SetRegister(r, static_cast<int32_t>(ScriptRun().runModeFlags));
}

void ISkipSet(OperandCursor* cursor) {
  const int32_t flags = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  SetRunModeFlags(static_cast<uint32_t>(flags), op);
}

void IGblPageMode(OperandCursor* cursor) {
  const int32_t flags = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  g_globalPageMode = flags;
}

void ISelect(OperandCursor* cursor) {
  FetchIntOr(cursor, 0);
  FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  CarryOutSwallowRequests();
  if (ScriptRun().runModeFlags & kRunModeStopAtChoice) EndSkipAndAuto();
}

}  // namespace

int& FastModeFlag() { return g_fastMode; }

int32_t& GlobalPageMode() { return g_globalPageMode; }

void SetRunModeFlags(uint32_t bits, int operation) {
  uint32_t& word = ScriptRun().runModeFlags;
  const uint32_t before = word;
  if (operation == 1) {
    word |= bits;
  } else if (operation == 2) {
    word &= ~bits;
  } else {
    word = bits;
  }
  // The release bit is a latch: set as a mode comes on, so the key that
  // started it must go up first, and left to the input layer to clear.
  // Added on every call it would come back at once and no end key would
  // ever end skip. A mode that is off has nothing left to end: its pending
  // end request would only swallow the next press.
  const bool turnedOn = (word & ~before & (kRunModeAutoRequested | kRunModeSkipRequested)) != 0;
  word = (word & kRunModeAutoRequested) ? word | kRunModeAutoActive
                                        : word & ~(kRunModeAutoActive | kRunModeSwallowAutoKeys);
  word = (word & kRunModeSkipRequested) ? word | kRunModeSkipActive
                                        : word & ~(kRunModeSkipActive | kRunModeSwallowSkipKeys);
  if (turnedOn) word |= kRunModeReleaseFirst;
}

void EndSkipAndAuto() { SetRunModeFlags(kSkipBits | kAutoBits, 2); }

// The bits go straight out of the word: recomputing the modes would bring
// back the release bit of a mode still requested.
void CarryOutSwallowRequests() {
  uint32_t& word = ScriptRun().runModeFlags;
  const MessageKeys& keys = MessageKeyTable();
  if (word & kRunModeSwallowAutoKeys) {
    ClearButtonBits(keys.Mask(kAutoSwallowMask));
    word &= ~kEndsAutoSwallow;
  }
  if (word & kRunModeSwallowSkipKeys) {
    ClearButtonBits(keys.Mask(kSkipSwallowMask));
    word &= ~kEndsSkipSwallow;
  }
}

void BindRunModeCommands() {
  BindRunHandler("ISkipGet", ISkipGet);
  BindRunHandler("ISkipSet", ISkipSet);
  BindRunHandler("IGblPageMode", IGblPageMode);
  BindRunHandler("ISelect", ISelect);
  BindChoiceCommands();
}

void StartRunModes() {
  ScriptRun().runModeFlags = kRunModeAtStart;
  g_globalPageMode = 0;
  g_fastMode = 0;
}

void ResetRunModes() {
  StartRunModes();
  ResetReadMarks();
  ResetChoiceMarks();
}

}  // namespace emaki
