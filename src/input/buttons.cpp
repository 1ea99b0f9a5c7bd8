/*
 * Turns the sampled key states into bit masks of logical buttons, once a tick, in UpdateInput.
 * Bound codes are gathered into pressed, released and held words, the repeat counters are stepped
 * from the held word, and the result is saved unmasked before the conflict rules and mode keys
 * change it. The final words then drive the keyboard cursor, and a cursor outside the game screen
 * clears the tick's masks. Bindings, masks, counters and cursor live in g_buttons, which the
 * getters and editors expose directly.
 */
#include "input/buttons.h"

#include <algorithm>
#include <cstddef>

#include "input/ime.h"
#include "input/input_codes.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "input/mode_keys.h"

namespace emaki {

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// Conflicts: a direction, cancel, button 13 or a wheel step outranks the
// keyboard-cursor speed buttons 14 and 15; decide (or 14, 15) outranks cancel.
constexpr uint32_t kOutranksSpeedButtons = 0xC000202C;
// Bits 14 and 15.
constexpr uint32_t kSpeedButtons = 0xC000;
constexpr uint32_t kOutranksCancel = 0xC010;

// Each row lists the input codes of one button, and the zeros that fill the rest end it. A code
// may serve several buttons: 272 sets 4, 8 and 16 together. Buttons without a row have no code and
// stay off.
constexpr ButtonBindingSet DefaultSet1() {
  ButtonBindingSet s{};
  s[0] = {203, 75, 288};
  s[1] = {205, 77, 289};
  s[2] = {200, 72, 290};
  s[3] = {208, 80, 291};
  s[4] = {28, 156, 57, 304, 272, 44};
  s[5] = {82, 305, 273, 45};
  s[6] = {59, 312};
  s[7] = {1, 313};
  s[8] = {28, 156, 57, 304, 272, 44};
  s[9] = {1, 82, 305, 273, 45};
  s[10] = {306, 46};
  s[11] = {307, 30};
  s[12] = {275, 181, 210, 308, 31};
  s[13] = {277, 74, 211, 309, 32};
  s[14] = {276, 55, 199, 310, 17};
  s[15] = {274, 78, 207, 311, 18};
  s[16] = {272};
  s[17] = {273};
  s[22] = {17, 29, 157};
  s[23] = {16, 42, 54};
  s[24] = {211};
  s[25] = {14};
  s[26] = {274, 15, 311};
  s[27] = {28, 156};
  s[28] = {1};
  s[30] = {262, 201, 306};
  s[31] = {263, 209, 307};
  return s;
}

constexpr ButtonBindingSet DefaultSet2() {
  ButtonBindingSet s = DefaultSet1();
  s[5] = {1, 82, 305, 273, 45};
  s[6] = {312};
  return s;
}

struct ButtonState {
  ButtonBindings bindings{DefaultSet1(), DefaultSet2()};
  ButtonMasks masks;
  RepeatCounters repeat{kRepeatDelay, kRepeatInterval, 0};
  RepeatCounters slowRepeat{kSlowRepeatDelay, kSlowRepeatInterval, 0};
  RepeatCounters mouseRepeat{kRepeatDelay, kRepeatInterval, 0};
  CursorPosition cursorPos;
  // Zero, or a value with the top bit set, keeps MoveKeyboardCursor from acting.
  uint32_t keyCursorWord = 0;
};

ButtonState g_buttons;

// Any set number other than 0 means the second set.
const ButtonBindingSet& BindingSet(int set) { return set == 0 ? g_buttons.bindings.set1 : g_buttons.bindings.set2; }

// A code outside the array counts as off, so a binding with a bad number does no harm.
bool On(const std::array<uint8_t, kInputCodeCount>& array, int code) {
  return code >= 0 && code < kInputCodeCount && (array[static_cast<size_t>(code)] & kKeyOn) != 0;
}

uint32_t ButtonsOn(int set, const std::array<uint8_t, kInputCodeCount>& array) {
  uint32_t mask = 0;
  const ButtonBindingSet& bindings = BindingSet(set);
  for (int b = 0; b < kButtonCount; ++b) {
    for (uint16_t code : bindings[static_cast<size_t>(b)]) {
      // A zero ends the list; codes placed after it are not looked at here.
      if (code == 0) break;
      if (On(array, code)) {
        mask |= 1u << b;
        break;
      }
    }
  }
  return mask;
}

uint32_t MouseWord(const std::array<uint8_t, kInputCodeCount>& array) {
  uint32_t word = 0;
  for (int i = 0; i < kMouseButtonCodes; ++i) {
    if (On(array, kCodeMouseLeft + i)) word |= 1u << i;
  }
  return word;
}

bool OffScreen(CursorPosition p) { return p.x < 0 || p.y < 0 || p.x >= kScreenWidth || p.y >= kScreenHeight; }

bool CodeOnAsync(int code, uint32_t keyTestMask) {
  const KeyStateArray& keys = GetKeyStateArray();
  bool mouseButton = code >= kCodeMouseLeft && code < kCodeMouseLeft + kMouseButtonCodes;
  // Keys and mouse buttons are asked for directly; other codes are looked up in the sampled
  // arrays, where a press of this tick counts as well as a held state.
  if (code < kKeyCodeCount || mouseButton) return (QueryAsyncKey(CodeToVirtualKey(code)) & keyTestMask) != 0;
  return On(keys.pressed, code) || On(keys.current, code);
}

// The mouse repeat is a free-running clock: no reset by a change of buttons.
uint32_t StepMouseRepeat(RepeatCounters& c, uint32_t held) {
  // Once the delay has run out it is put back to 1 each tick, so it stays expired while the
  // interval counts. With delay 3 and interval 2 the held word first comes through on the fourth
  // tick.
  if (--c.delay > 0) return 0;
  ++c.delay;
  if (--c.interval > 0) return 0;
  c.interval = kRepeatInterval;
  return held;
}

void ApplyConflictRules(ButtonMaskWords& w) {
  auto removeFromAll = [&w](uint32_t buttons) {
    w.pressed &= ~buttons;
    w.released &= ~buttons;
    w.held &= ~buttons;
    w.repeat &= ~buttons;
    w.slowRepeat &= ~buttons;
  };
  // The order matters. With 0x4020 held, bit 5 removes the speed buttons and leaves 0x20, which
  // the second rule then spares; the other way round, bit 14 would have removed cancel. `pressed`
  // is not tested here, as UpdateInput has already merged it into `held`.
  if ((w.held | w.slowRepeat | w.repeat | w.released) & kOutranksSpeedButtons) removeFromAll(kSpeedButtons);
  if ((w.pressed | w.released | w.held | w.repeat | w.slowRepeat) & kOutranksCancel) removeFromAll(kButtonCancel);
}

void MoveKeyboardCursor(const ButtonMaskWords& w) {
  uint32_t word = g_buttons.keyCursorWord;
  if (word == 0 || (word & 0x80000000u)) return;
  const KeyStateArray& keys = GetKeyStateArray();
  int step = 12;
  if ((w.held & (1u << 14)) || On(keys.current, kKeyLeftShift) || On(keys.current, kKeyRightShift) ||
      On(keys.current, kKeyQ)) {
    step = 4;
  }
  // Tested after the slow step, so 36 wins when both are asked for.
  if ((w.held & (1u << 15)) || On(keys.current, kKeyLeftCtrl) || On(keys.current, kKeyRightCtrl) ||
      On(keys.current, kKeyW)) {
    step = 36;
  }
  InputWindowInfo window = CurrentWindowInfo();
  CursorPosition p = g_buttons.cursorPos;
  CursorPosition moved = p;
  // The step shrinks near the edge: from x 7 a step of 12 moves by 7 and lands on 0.
  if (w.repeat & 0x1) moved.x -= std::min(moved.x, step);
  if (w.repeat & 0x4) moved.y -= std::min(moved.y, step);
  if (w.repeat & 0x2) moved.x = std::min(moved.x + step, window.desktopWidth - 1);
  if (w.repeat & 0x8) moved.y = std::min(moved.y + step, window.desktopHeight - 1);
  // The pointer is set only when the position changed, so an idle keyboard does not disturb the
  // mouse.
  if (moved.x != p.x || moved.y != p.y) SetCursorClientPos(moved.x, moved.y);
}

}  // namespace

const ButtonBindings& GetButtonBindings() { return g_buttons.bindings; }

// Gives the live bindings; a change counts from the next query on.
ButtonBindings& EditButtonBindings() { return g_buttons.bindings; }

void ResetButtonBindings() { g_buttons.bindings = {DefaultSet1(), DefaultSet2()}; }

const ButtonMasks& GetButtonMasks() { return g_buttons.masks; }

ButtonMasks& EditButtonMasks() { return g_buttons.masks; }

// Affects this tick's masked words alone. The unmasked copy stays, and a button still held is back
// after the next UpdateInput.
void ClearButtonBits(uint32_t buttons) {
  ButtonMaskWords& w = g_buttons.masks.words;
  w.pressed &= ~buttons;
  w.released &= ~buttons;
  w.held &= ~buttons;
  w.repeat &= ~buttons;
  w.slowRepeat &= ~buttons;
}

CursorPosition GetCursorPos() { return g_buttons.cursorPos; }

void SetCursorPosValue(CursorPosition position) { g_buttons.cursorPos = position; }

uint32_t GetKeyCursorWord() { return g_buttons.keyCursorWord; }

void SetKeyCursorWord(uint32_t word) { g_buttons.keyCursorWord = word; }

// Straight from the key array, without the conflict rules and without presses merged in.
uint32_t GetHeldButtons(int set) { return ButtonsOn(set, GetKeyStateArray().current); }

uint32_t GetPressedButtons(int set) { return ButtonsOn(set, GetKeyStateArray().pressed); }

uint32_t GetReleasedButtons(int set) { return ButtonsOn(set, GetKeyStateArray().released); }

uint32_t TestButtonsAsync(int set, uint32_t buttons, uint32_t keyTestMask) {
  // Returns before a key is asked, so the latches stay untouched while the cursor is outside.
  if (OffScreen(g_buttons.cursorPos)) return 0;
  uint32_t found = 0;
  const ButtonBindingSet& bindings = BindingSet(set);
  for (int b = 0; b < kButtonCount; ++b) {
    if (!(buttons & (1u << b))) continue;
    // Every code is asked, as each query also takes the key's latch.
    for (uint16_t code : bindings[static_cast<size_t>(b)]) {
      if (code != 0 && CodeOnAsync(code, keyTestMask)) found |= 1u << b;
    }
  }
  return found;
}

void ResetInputState(bool thisTick, bool thisTickUnmasked, bool lastTick, bool lastTickUnmasked) {
  ButtonMasks& m = g_buttons.masks;
  if (thisTick) {
    m.words = {};
    m.mousePressed = m.mouseReleased = m.mouseHeld = m.mouseRepeat = 0;
  }
  if (thisTickUnmasked) m.unmasked = {};
  if (lastTick) m.previous = {};
  if (lastTickUnmasked) m.previousUnmasked = {};
}

void ResetKeyRepeat() {
  // With the last held word at 0, a button that is still down looks like a change and repeats at
  // once on the next step.
  g_buttons.repeat = {kRepeatDelay, kRepeatInterval, 0};
  g_buttons.slowRepeat = {kSlowRepeatDelay, kSlowRepeatInterval, 0};
  g_buttons.mouseRepeat = {kRepeatDelay, kRepeatInterval, 0};
}

uint32_t StepRepeat(RepeatCounters& c, uint32_t held, int delay, int interval) {
  uint32_t repeat = 0;
  --c.delay;
  // Any change repeats the whole new word and restarts the delay. Letting go of one of two buttons
  // thus repeats the one that remains.
  if (held != c.lastHeld) {
    c.delay = delay;
    repeat = held;
  } else if (c.delay <= 0) {
    // Expired: stays expired and the interval counts. The interval is not
    // reset by a change, so a fresh press repeats 41 to 46 ticks later.
    ++c.delay;
    if (--c.interval <= 0) {
      c.interval = interval;
      repeat = held;
    }
  }
  c.lastHeld = held;
  return repeat;
}

void UpdateInput() {
  // Rotation comes before sampling so that the old state is moved on before new values arrive, and
  // typed keys are held back before any mask is built.
  RotateKeyState();
  SampleInputDevices();
  HoldBackTypedKeys();
  CursorRecord cursor;
  GetCursorRecord(&cursor);

  ButtonMasks& m = g_buttons.masks;
  // Saved before the new words are built, so it holds last tick's final state, including conflict
  // rules, mode keys and off-screen clearing.
  m.previous = m.words;
  m.previousUnmasked = m.unmasked;

  ButtonMaskWords w;
  w.pressed = GetPressedButtons(0);
  w.released = GetReleasedButtons(0);
  // A key that went down and up between two ticks still counts as held for this one.
  w.held = GetHeldButtons(0) | w.pressed;
  const KeyStateArray& keys = GetKeyStateArray();
  m.mousePressed = MouseWord(keys.pressed);
  m.mouseReleased = MouseWord(keys.released);
  m.mouseHeld = MouseWord(keys.current) | m.mousePressed;

  // Stepped from the word before the conflict rules, so a suppressed button keeps its repeat
  // timing.
  w.repeat = StepRepeat(g_buttons.repeat, w.held, kRepeatDelay, kRepeatInterval);
  w.slowRepeat = StepRepeat(g_buttons.slowRepeat, w.held, kSlowRepeatDelay, kSlowRepeatInterval);
  m.mouseRepeat = StepMouseRepeat(g_buttons.mouseRepeat, m.mouseHeld);

  m.unmasked = w;
  ApplyConflictRules(w);
  m.words = w;

  // The cursor position is still last tick's here, and the off-screen test inside uses that one.
  uint32_t async = TestButtonsAsync(0, 0xFFFFFFFFu, 0x8001);
  ApplyModeKeys(m.words, async);

  // Full screen shows the 800 x 600 game screen over the whole screen.
  bool fullScreen = CurrentWindowInfo().fullScreen;
  g_buttons.cursorPos =
      fullScreen ? CursorPosition{cursor.screenX, cursor.screenY} : CursorPosition{cursor.clientX, cursor.clientY};
  MoveKeyboardCursor(m.words);
  // The previous masks are kept, so code comparing ticks can still see what was down before the
  // cursor left.
  if (OffScreen(g_buttons.cursorPos)) ResetInputState(true, true, false, false);
}

namespace {

bool Quiet(const ButtonMaskWords& w) { return (w.pressed | w.released | w.held | w.repeat | w.slowRepeat) == 0; }

template <size_t N>
bool AllZero(const std::array<uint8_t, N>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

// The previous tick must be empty too, so after a release tick this turns true on the second tick
// at the earliest. Cursor position and repeat counters are not considered.
bool InputQuiet() {
  const ButtonMasks& m = g_buttons.masks;
  if (!Quiet(m.words) || !Quiet(m.unmasked) || !Quiet(m.previous) || !Quiet(m.previousUnmasked)) return false;
  if ((m.mousePressed | m.mouseReleased | m.mouseHeld | m.mouseRepeat) != 0) return false;
  const KeyStateArray& keys = GetKeyStateArray();
  return AllZero(keys.current) && AllZero(keys.pressed) && AllZero(keys.released) && AllZero(keys.previous);
}

// Goes further than ResetInputState: custom bindings, the cursor position and the keyboard-cursor
// word return to their defaults as well.
void ResetButtons() { g_buttons = ButtonState{}; }

}  // namespace emaki
