// The input method for the game's text-entry fields, on the platform's text
// input. The fields set wishes; SyncImeState applies them once per frame
// and takes the composition and committed text that arrived since.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace emaki {

inline constexpr int kCompositionClasses = 7;
inline constexpr int kDefaultCompositionLimit = 200;
// Bit of ImeComposition::classMask: a committed result is waiting.
inline constexpr uint32_t kImeResultArrived = 0x80;

// Composition classes: 0 converted text before the target clause, 1 target
// clause not yet converted, 2 target clause converted, 3 unconverted input,
// 4 converted text after the target, 5 other attributes, 6 fixed conversion.
// Read in class order they give the composition in the order of its text.
inline constexpr int kClassBeforeTarget = 0;
inline constexpr int kClassTargetNotConverted = 1;
inline constexpr int kClassInput = 3;
inline constexpr int kClassAfterTarget = 4;

// Wishes: 1 on, 0 off, any other value leaves the state alone.
struct ImeWishes {
  int enabled = 0;
  int open = 0;
  int inputMode = 0;
  uint32_t conversion = 0;                          // kept; the platform has no conversion modes
  uint32_t sentence = 0;                            // kept; nor sentence modes
  int compositionLimit = kDefaultCompositionLimit;  // bytes of Shift-JIS
};

struct ImeComposition {
  int cursorPos = 0;                                       // in Shift-JIS bytes
  int cursorPosUtf16 = 0;                                  // in UTF-16 units
  std::array<std::string, kCompositionClasses> classText;  // Shift-JIS
  std::array<std::u16string, kCompositionClasses> classTextUtf16;
  uint32_t classMask = 0;  // bit n: class n has text; kImeResultArrived
  std::string result;      // Shift-JIS
  std::u16string resultUtf16;
};

// UnicodeText: set at start-up with the UTF-16 paths; the text-input
// fields then keep UTF-16 text.
int& UnicodeText();

ImeWishes& EditImeWishes();
const ImeWishes& GetImeWishes();
const ImeComposition& GetImeComposition();

int AttachIme();
int DetachIme();
// Applies the wishes, then takes the text events queued since the last frame; 1.
int SyncImeState();

// 1 while the IME is open (0 without a context); a closed IME ends the game's input mode.
int GetImeOpenStatus();
int GetImeEnableStatus();
bool ImeInputActive();

// Set by new composition or result text; the text fields clear it once they
// have taken the input. While set, each frame starts with the buttons cleared.
bool ImeInputPending();
void ClearImeInputPending();
// The field took the result: result text and kImeResultArrived go.
void ClearImeResult();
// While on, composition text is not taken.
void SetImeCompositionOff(bool off);
// Where the candidate window goes, in client pixels: the text-input
// fields give the active field's caret.
void SetImeInputRect(int x, int y, int width, int height);

// Frame start, before the ticks: SyncImeState, and while input is pending
// this tick's button words and their unmasked copies are cleared.
void PrepareInputFrame();

// A text-input field is being edited: IMMCtrl 145 set the flag and IME
// control word 2 (the game's input mode) is on. While it is, the keys that
// type belong to the field, and the mode keys rest. Every end of the
// editing (147, op 0, word 2 set to 0, a reset, a page restored by a load
// or a rewind) clears the flag and word 2 both.
void SetFieldEditing(bool editing);
bool FieldEditing();
void EndFieldEditing();
// A modal popup menu standing over the game (set each tick by the frame
// step): the field, held with the scripts, takes no text and no keys; the
// menu gets them. They go back to the field when the menu closes.
void SetModalMenuOpen(bool open);

// After each tick's sampling: while a field is edited, the keys that type
// (letters, digits, punctuation, Space, the keypad's signs, and its digits
// with NumLock on) are the field's, also in a chord that types nothing
// (Ctrl+Z): their presses, and their releases whenever they come, are taken
// out of the key state before the buttons are made from it. The field's
// own edit keys (caret, Delete, Backspace and its end keys) and the keys
// that type nothing (function keys, Alt, Ctrl) are left alone.
void HoldBackTypedKeys();

void ResetIme();

}  // namespace emaki
