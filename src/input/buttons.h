// Logical buttons: 32 buttons, each bound to up to eight input codes, turned
// once per logic tick into button masks with key repeat, conflict rules, the
// skip and auto mode keys, the keyboard cursor and CursorPos.
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

inline constexpr int kButtonCount = 32;
inline constexpr int kCodesPerButton = 8;

// Two binding sets; set 1 is the one UpdateInput uses. Code 0 ends a list.
using ButtonCodeList = std::array<uint16_t, kCodesPerButton>;
using ButtonBindingSet = std::array<ButtonCodeList, kButtonCount>;
struct ButtonBindings {
  ButtonBindingSet set1{};
  ButtonBindingSet set2{};
};

inline constexpr uint32_t kButtonDecide = 1u << 4;
inline constexpr uint32_t kButtonCancel = 1u << 5;

struct ButtonMaskWords {
  uint32_t pressed = 0;
  uint32_t released = 0;
  uint32_t held = 0;  // pressed included
  uint32_t repeat = 0;
  uint32_t slowRepeat = 0;
};

struct ButtonMasks {
  ButtonMaskWords words;             // this tick, after the conflict rules
  ButtonMaskWords unmasked;          // this tick, before them
  ButtonMaskWords previous;          // last tick's words
  ButtonMaskWords previousUnmasked;  // last tick's unmasked words
  // Bits 0-4: left, right, middle, fourth, fifth mouse button.
  uint32_t mousePressed = 0;
  uint32_t mouseReleased = 0;
  uint32_t mouseHeld = 0;
  uint32_t mouseRepeat = 0;
};

struct CursorPosition {
  int x = 0;
  int y = 0;
};

// The repeat counters: delay ticks before the first repeat, then ticks
// between repeats.
struct RepeatCounters {
  int delay = 0;
  int interval = 0;
  uint32_t lastHeld = 0;
};
inline constexpr int kRepeatDelay = 41;
inline constexpr int kRepeatInterval = 6;
inline constexpr int kSlowRepeatDelay = 62;
inline constexpr int kSlowRepeatInterval = 20;

const ButtonBindings& GetButtonBindings();
ButtonBindings& EditButtonBindings();
void ResetButtonBindings();

const ButtonMasks& GetButtonMasks();
// Script commands and the message code write the words.
ButtonMasks& EditButtonMasks();
// Clears buttons from this tick's pressed, released, held, repeat and slow repeat.
void ClearButtonBits(uint32_t buttons);

CursorPosition GetCursorPos();
void SetCursorPosValue(CursorPosition position);

// While nonzero and without bit 31, UpdateInput moves the cursor by keyboard.
uint32_t GetKeyCursorWord();
void SetKeyCursorWord(uint32_t word);

// The per-tick update; first in every logic tick.
void UpdateInput();
// Nothing held, pressed or released, in this tick or the last: the next
// UpdateInput, with no device event, leaves the input as it is.
bool InputQuiet();

// Buttons with a code on in the current, pressed or released array; set 0
// means set 1, nonzero set 2.
uint32_t GetHeldButtons(int set);
uint32_t GetPressedButtons(int set);
uint32_t GetReleasedButtons(int set);
// Buttons of `buttons` with a code on now: mouse and joystick codes by their
// pressed or current bytes, keys and mouse buttons 1-5 by the async query
// answering a bit of `keyTestMask`. 0 while the cursor is off the screen.
uint32_t TestButtonsAsync(int set, uint32_t buttons, uint32_t keyTestMask);
void ResetInputState(bool thisTick, bool thisTickUnmasked, bool lastTick, bool lastTickUnmasked);
void ResetKeyRepeat();

// Runs one repeat counter over this tick's held word; returns the repeat word.
uint32_t StepRepeat(RepeatCounters& counters, uint32_t held, int delay, int interval);

// Masks, counters, bindings, cursor and key cursor back to their start, for tests.
void ResetButtons();

}  // namespace emaki
