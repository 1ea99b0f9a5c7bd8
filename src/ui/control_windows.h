// Control windows: 64 script-defined panels of up to 64 items each, run by
// the engine every logic tick after the scripts. The update finds the item
// under the mouse, lights it through its cells and turns button events into
// item actions. The same module moves the mouse cursor on its own and plays
// scripted input in place of the player's. Scripts reach all of it through
// MenuCtrl. Control windows are not part of page snapshots.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "input/buttons.h"
#include "input/input_codes.h"

namespace emaki {

inline constexpr int kControlWindowCount = 64;
inline constexpr int kControlItemCount = 64;
inline constexpr int kControlHeaderWords = 285;
inline constexpr int kControlItemWords = 499;
inline constexpr int kControlWindowWords = kControlHeaderWords + kControlItemCount * kControlItemWords;
static_assert(kControlWindowWords == 32221);

// Window words.
enum ControlWindowWord : int {
  kWinNumber = 0,
  kWinKind = 1,
  kWinName = 2,   // 32 bytes
  kWinText = 10,  // 260 bytes
  kWinFlags = 75,
  kWinValues = 77,  // four values of the definition
  kWinState = 81,
  kWinObject = 92,
  kWinThreadNames = 93,    // 8 x 32 bytes
  kWinThreadLabels = 157,  // 8 x 64 bytes
  kWinFirstItem = kControlHeaderWords,
};
inline constexpr int kWinNameBytes = 32;
inline constexpr int kWinTextBytes = 260;
inline constexpr int kThreadEntries = 8;
inline constexpr int kThreadNameBytes = 32;
inline constexpr int kThreadLabelBytes = 64;

// Item words, from the item's first word.
enum ControlItemWord : int {
  kItemNumber = 0,
  kItemKind = 1,
  kItemName = 2,   // 32 bytes
  kItemText = 10,  // 256 bytes
  kItemFlags = 74,
  kItemLink = 75,
  kItemValues = 76,  // 76 to 83
  kItemState = 84,
  kItemHitX = 85,  // 85, 86, 87: values taken from the mouse or the hit pixel
  kItemHitValue = 88,
  kItemOldHit = 89,  // 89 to 92: last tick's 85 to 88
  kItemObject = 109,
  kItemSurface = 110,
  kItemCells = 111,  // 64 entries of four words
  kItemCellStep = 367,
  kItemCellTimer = 368,
  kItemHitSurface = 369,
  kItemHitCell = 370,
  kItemBindings = 371,  // 32 bindings of four words
};
inline constexpr int kItemTextBytes = 256;
inline constexpr int kCellEntries = 64;
inline constexpr int kBindingCount = 32;
inline constexpr int kBindingWords = 4;

// Window and item flag bits.
inline constexpr uint32_t kCtlDefined = 0x1;
inline constexpr uint32_t kCtlActive = 0x2;
inline constexpr uint32_t kCtlDisabled = 0x20;
inline constexpr uint32_t kWinSuspendMask = 0xF00;
inline constexpr int kWinSuspendShift = 8;
inline constexpr uint32_t kWinThreadEntryMask = 0xF0000;
inline constexpr uint32_t kWinShowRequest = 0x200000;
inline constexpr uint32_t kWinHideRequest = 0x400000;
inline constexpr uint32_t kWinStartThread = 0x800000;
inline constexpr uint32_t kCtlShowsCells = 0x1000000;
inline constexpr uint32_t kCtlCellsOff = 0x10000000;
inline constexpr uint32_t kItemHitBlue = 0x100;
inline constexpr uint32_t kItemHitGreen = 0x200;
inline constexpr uint32_t kItemHitRed = 0x400;
inline constexpr uint32_t kItemHitMouse = 0x800;
inline constexpr uint32_t kItemBlackHits = 0x1000;
inline constexpr uint32_t kItemStopsSearch = 0x2000;
inline constexpr uint32_t kItemSoundOk = 0x10000;
inline constexpr uint32_t kItemSoundCancel = 0x20000;
inline constexpr uint32_t kItemSoundMove = 0x40000;
inline constexpr uint32_t kItemLitHigh = 0x2000000;
inline constexpr uint32_t kItemLitTop = 0x4000000;
inline constexpr uint32_t kItemLinksRecord = 0x8000000;
inline constexpr uint32_t kItemLinksLooks = 0x40000000;
inline constexpr uint32_t kItemLinkedStep = 0x80000000;

// Item and window state bits.
inline constexpr uint32_t kStateDecided = 0x1;
inline constexpr uint32_t kStateCancelled = 0x2;
inline constexpr uint32_t kStateHitStepped = 0x4;
inline constexpr uint32_t kStateValueStepped = 0x8;
inline constexpr uint32_t kStateHidden = 0x400000;
inline constexpr uint32_t kStateLitMask = 0x3000000;
inline constexpr int kStateLitShift = 24;
inline constexpr uint32_t kStateUnderMouse = 0x10000000;

// Binding word 0: the input words it listens to, its conditions, two codes.
inline constexpr uint32_t kBindPressed = 0x1000000;
inline constexpr uint32_t kBindHeld = 0x2000000;
inline constexpr uint32_t kBindRepeat = 0x4000000;
inline constexpr uint32_t kBindSlowRepeat = 0x8000000;
inline constexpr uint32_t kBindReleased = 0x10000000;
inline constexpr uint32_t kBindUnderMouse = 0x10000;
inline constexpr uint32_t kBindWindowButtonFree = 0x100000;
inline constexpr uint32_t kBindWindowFree = 0x200000;
inline constexpr uint32_t kBindItemButtonFree = 0x400000;
inline constexpr uint32_t kBindItemFree = 0x800000;

struct ControlWindow {
  std::array<int32_t, kControlWindowWords> words;
  int32_t* Item(int item) { return words.data() + kWinFirstItem + item * kControlItemWords; }
  const int32_t* Item(int item) const { return words.data() + kWinFirstItem + item * kControlItemWords; }
};

// Null outside 0..63.
ControlWindow* EditControlWindow(int window);
const ControlWindow* GetControlWindow(int window);
// The item's words; null when the window or the item is out of range.
int32_t* EditControlItem(int window, int item);

// Cursor move kinds (bits 0 to 15 of the move word) and their finished bits.
inline constexpr uint32_t kMoveLinear = 1;
inline constexpr uint32_t kMoveSineOut = 2;
inline constexpr uint32_t kMoveCosineInOut = 4;
inline constexpr uint32_t kMoveConstantSpeed = 16;
// The finished bit of a known kind, 0 for any other.
uint32_t CursorMoveFinishedBit(uint32_t kind);

struct CursorMove {
  bool on = false;
  uint32_t word = 0;  // kind, finished bits
  CursorPosition start;
  CursorPosition target;
  int32_t ticks = 0;
  int32_t length = 0;  // ticks, or pixels per tick for kind 16
  CursorPosition position;
  CursorPosition remembered;  // the mouse position after the last update
};
CursorMove& EditCursorMove();
// A move of a known kind whose finished bit is not set.
bool CursorMoveRunning();

inline constexpr int kScriptedChannelCount = 16;
inline constexpr int kScriptedStepLengths = 6;
struct ScriptedInputChannel {
  int32_t counter = 0;
  int32_t step = 0;
  int32_t stepCount = 0;
  std::array<int32_t, kScriptedStepLengths> lengths{};
};
static_assert(sizeof(ScriptedInputChannel) == 9 * 4);

struct ScriptedPlayback {
  std::array<ScriptedInputChannel, kScriptedChannelCount> channels{};
  std::array<int32_t, kScriptedChannelCount> values{};
  uint32_t word = 0;  // bits 0-15 running channels, 16-31 finished ones
  bool on = false;
};
ScriptedPlayback& EditScriptedPlayback();
// MenuCtrl 8224: the playback word, then channel 0 to 15, or -1 for the
// click preset; false when the channel is outside those and none was set.
bool SetUpPlayback(uint32_t channelBits, int32_t channel, int32_t value, int32_t stepCount,
                   const std::array<int32_t, kScriptedStepLengths>& lengths);

// What the control windows read as input this tick.
struct ControlInputCopy {
  std::array<uint8_t, kInputCodeCount> current{};
  std::array<uint8_t, kInputCodeCount> pressed{};
  std::array<uint8_t, kInputCodeCount> released{};
  ButtonMaskWords words;
  uint32_t mousePressed = 0;
  uint32_t mouseReleased = 0;
  uint32_t mouseHeld = 0;
  uint32_t mouseRepeat = 0;
};
const ControlInputCopy& ControlInput();
// The copy taken again from the real input, or rebuilt from the scripted
// channels without counting them on (KeyReset mid-tick).
void TakeControlInput();

// Once per logic tick after the scripts.
void UpdateControlWindows();
// No window runs, no cursor move and no scripted input plays: a tick of
// UpdateControlWindows changes nothing while the input stays as it is.
bool ControlWindowsIdle();

// One item action; 1 when it applies, 0 for a code that is no action.
// `args` are the argument words from the first one this action reads (words
// past the span read as 0); `consumed` gets how many it used.
int ControlItemAction(int window, int item, int32_t code, std::span<const int32_t> args, int* consumed);

// MenuCtrl.
void BindControlWindowCommands();

// Windows, cursor move, playback and input copy back to zero, for tests.
void ResetControlWindows();

}  // namespace emaki
