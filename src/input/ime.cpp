#include "input/ime.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "input/buttons.h"
#include "input/input_codes.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "platform/input_events.h"
#include "platform/text_encoding.h"

namespace emaki {

namespace {

using platform::InputEvent;
using platform::InputEventKind;

constexpr uint32_t kClassBits = 0x7F;

struct Editing {
  std::string utf8;
  int start = 0;
  int length = 0;
};

struct ImeState {
  int unicodeText = 0;  // UnicodeText
  bool attached = false;
  bool enabled = false;
  bool open = false;
  bool inputActive = false;  // ImeInputActive: the game's input mode
  bool textInputOn = false;
  bool redrawRequest = false;
  bool pending = false;
  bool compositionOff = false;
  ImeWishes wishes;
  ImeComposition composition;
  bool hasPrevious = false;
  Editing previous;  // the last composition that fitted, put back for one that does not
  bool fieldEditing = false;
  bool modalMenu = false;
  // Keys pressed into a field, held back until they are let go.
  std::array<bool, kKeyCodeCount> typedKeys{};
};

// The buttons a field reads itself: the caret keys, Delete and Backspace,
// and the three that end the input.
constexpr uint32_t kFieldEditButtons = 0xFu | 1u << 24 | 1u << 25 | 1u << 26 | 1u << 27 | 1u << 28;

ImeState g_ime;

// Key codes of the keys that type a character, by position; the keypad's
// digits and point type only with NumLock on (else they move the caret).
constexpr bool InRange(int code, int first, int last) { return code >= first && code <= last; }

bool IsKeypadDigit(int code) {
  return InRange(code, 0x47, 0x49) || InRange(code, 0x4B, 0x4D) || InRange(code, 0x4F, 0x53);
}

bool TypesCharacter(int code, bool numLock) {
  if (IsKeypadDigit(code)) return numLock;
  // 1 to =, Q to ], A to `, \ to /, Space; keypad *, -, +, /, = and ,; the
  // 102nd key and the Japanese ro and yen keys.
  return InRange(code, 0x02, 0x0D) || InRange(code, 0x10, 0x1B) || InRange(code, 0x1E, 0x29) ||
         InRange(code, 0x2B, 0x35) || code == 0x39 || code == 0x37 || code == 0x4A || code == 0x4E || code == 0xB5 ||
         code == 0x8D || code == 0xB3 || code == 0x56 || code == 0x73 || code == 0x7D;
}

std::vector<std::string_view> SplitUtf8(std::string_view text) {
  std::vector<std::string_view> chars;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = 1;
    while (i + n < text.size() && n < 4 && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

size_t Cp932Length(std::string_view utf8) { return platform::Utf8ToCp932(utf8).size(); }

void ClearClasses() {
  ImeComposition& c = g_ime.composition;
  for (int i = 0; i < kCompositionClasses; ++i) {
    c.classText[static_cast<size_t>(i)].clear();
    c.classTextUtf16[static_cast<size_t>(i)].clear();
  }
  c.classMask &= ~kClassBits;
  c.cursorPos = c.cursorPosUtf16 = 0;
}

// The platform reports the selected clause and the cursor only. While a
// clause is selected the text is being converted: what comes before it is
// converted text before the target, the selection the target, the rest
// converted text after it; with no selection it is all unconverted input.
// Text past `limit` bytes is cut, never inside a character.
int ClassOf(size_t index, const Editing& e) {
  if (e.length <= 0) return kClassInput;
  const size_t start = static_cast<size_t>(std::max(0, e.start));
  if (index < start) return kClassBeforeTarget;
  if (index < start + static_cast<size_t>(e.length)) return kClassTargetNotConverted;
  return kClassAfterTarget;
}

void FillClasses(const Editing& e, size_t limit) {
  ClearClasses();
  ImeComposition& c = g_ime.composition;
  size_t bytes = 0;
  size_t units = 0;
  std::vector<std::string_view> chars = SplitUtf8(e.utf8);
  for (size_t i = 0; i < chars.size(); ++i) {
    std::string sjis = platform::Utf8ToCp932(chars[i]);
    if (bytes + sjis.size() > limit) break;
    if (static_cast<int>(i) == e.start) {
      c.cursorPos = static_cast<int>(bytes);
      c.cursorPosUtf16 = static_cast<int>(units);
    }
    const int cls = ClassOf(i, e);
    c.classText[static_cast<size_t>(cls)] += sjis;
    c.classMask |= 1u << cls;
    bytes += sjis.size();
    units += platform::Cp932ToUtf16(sjis).size();
  }
  if (e.start >= static_cast<int>(chars.size())) {
    c.cursorPos = static_cast<int>(bytes);
    c.cursorPosUtf16 = static_cast<int>(units);
  }
  for (int i = 0; i < kCompositionClasses; ++i) {
    c.classTextUtf16[static_cast<size_t>(i)] = platform::Cp932ToUtf16(c.classText[static_cast<size_t>(i)]);
  }
}

void MarkInput() {
  g_ime.redrawRequest = true;
  g_ime.pending = true;
}

void OnEditing(const InputEvent& event) {
  if (g_ime.compositionOff) return;
  size_t limit = static_cast<size_t>(std::max(0, g_ime.wishes.compositionLimit));
  Editing e{event.text, event.x, event.y};
  if (Cp932Length(e.utf8) > limit && g_ime.hasPrevious) {
    // Over the field's limit: the composition stays as it was.
    FillClasses(g_ime.previous, limit);
  } else {
    FillClasses(e, limit);
    g_ime.previous = e;
    g_ime.hasPrevious = !e.utf8.empty();
  }
  if (g_ime.composition.classMask & kClassBits) MarkInput();
}

void OnResult(const InputEvent& event) {
  ClearClasses();
  g_ime.hasPrevious = false;
  ImeComposition& c = g_ime.composition;
  // Results not yet taken by the field add up, within the field's limit.
  std::string result = (c.classMask & kImeResultArrived) ? c.result : std::string();
  result += platform::Utf8ToCp932(event.text);
  size_t limit = static_cast<size_t>(std::max(0, g_ime.wishes.compositionLimit));
  result.resize(platform::Cp932CutLength(result, limit));
  c.result = result;
  c.resultUtf16 = platform::Cp932ToUtf16(result);
  c.classMask |= kImeResultArrived;
  MarkInput();
}

void TakeTextEvents() {
  InputEvent event;
  while (platform::PollTextEvent(&event)) {
    // Typed while a modal menu stood over the field: not the field's.
    if (!g_ime.attached || (g_ime.modalMenu && g_ime.fieldEditing)) continue;
    if (event.kind == InputEventKind::kTextEditing) {
      OnEditing(event);
    } else {
      OnResult(event);
    }
  }
}

void ApplyWishes() {
  const ImeWishes& w = g_ime.wishes;
  if (w.enabled == 1) g_ime.enabled = true;
  if (w.enabled == 0) g_ime.enabled = false;
  if (w.open == 1) g_ime.open = true;
  if (w.open == 0) g_ime.open = false;
  if (w.inputMode == 1 && !g_ime.inputActive) {
    g_ime.inputActive = true;
    if (!g_ime.open && w.open != 0) g_ime.open = true;
  } else if (w.inputMode == 0) {
    g_ime.inputActive = false;
  }
}

// Text input runs only while the game's input mode is on, so outside the
// fields no composition or candidate window appears.
void ApplyTextInput() {
  bool on = g_ime.attached && g_ime.enabled && g_ime.open && g_ime.inputActive && !g_ime.modalMenu;
  if (on == g_ime.textInputOn && on == platform::IsTextInputActive()) return;
  g_ime.textInputOn = on;
  if (on) {
    platform::StartTextInput();
  } else {
    // Stopping text input drops the composition with it; left here it would
    // still be drawn and read as the player's.
    platform::StopTextInput();
    ClearClasses();
    g_ime.hasPrevious = false;
  }
}

}  // namespace

int& UnicodeText() { return g_ime.unicodeText; }

ImeWishes& EditImeWishes() { return g_ime.wishes; }

const ImeWishes& GetImeWishes() { return g_ime.wishes; }

const ImeComposition& GetImeComposition() { return g_ime.composition; }

int AttachIme() {
  DetachIme();
  g_ime.attached = true;
  return 1;
}

int DetachIme() {
  g_ime.attached = false;
  ApplyTextInput();
  return 1;
}

int SyncImeState() {
  if (!g_ime.attached) {
    TakeTextEvents();
    return 1;
  }
  ApplyWishes();
  ApplyTextInput();
  // A mode switch moves the field on the screen without the field knowing.
  platform::RefreshTextInputRect();
  TakeTextEvents();
  if (g_ime.redrawRequest && g_ime.inputActive) {
    if (InputHooksTable().redrawWindow != nullptr) InputHooksTable().redrawWindow();
    g_ime.redrawRequest = false;
  }
  return 1;
}

int GetImeOpenStatus() {
  if (!g_ime.attached) return 0;
  if (!g_ime.open) g_ime.inputActive = false;
  return g_ime.open ? 1 : 0;
}

int GetImeEnableStatus() {
  if (!g_ime.enabled) {
    g_ime.open = false;
    g_ime.inputActive = false;
  }
  return g_ime.enabled ? 1 : 0;
}

bool ImeInputActive() { return g_ime.inputActive; }

bool ImeInputPending() { return g_ime.pending; }

void ClearImeInputPending() { g_ime.pending = false; }

void ClearImeResult() {
  g_ime.composition.result.clear();
  g_ime.composition.resultUtf16.clear();
  g_ime.composition.classMask &= ~kImeResultArrived;
}

void SetImeCompositionOff(bool off) { g_ime.compositionOff = off; }

void SetImeInputRect(int x, int y, int width, int height) { platform::SetTextInputRect(x, y, width, height); }

void SetFieldEditing(bool editing) { g_ime.fieldEditing = editing; }

bool FieldEditing() { return g_ime.fieldEditing && g_ime.wishes.inputMode != 0 && !g_ime.modalMenu; }

void EndFieldEditing() {
  g_ime.fieldEditing = false;
  g_ime.wishes.inputMode = 0;
}

void SetModalMenuOpen(bool open) { g_ime.modalMenu = open; }

void HoldBackTypedKeys() {
  std::array<bool, kKeyCodeCount> editKeys{};
  const ButtonBindingSet& set = GetButtonBindings().set1;
  for (int b = 0; b < kButtonCount; ++b) {
    if (!(kFieldEditButtons & (1u << b))) continue;
    for (uint16_t code : set[static_cast<size_t>(b)]) {
      if (code == 0) break;
      if (code < kKeyCodeCount) editKeys[code] = true;
    }
  }
  const bool numLock = NumLockOn();
  KeyStateArray& keys = EditKeyStateArray();
  for (size_t code = 1; code < kKeyCodeCount; ++code) {
    bool& held = g_ime.typedKeys[code];
    const int c = static_cast<int>(code);
    // A keypad digit typing with NumLock is the field's digit, not its caret key.
    const bool fields = TypesCharacter(c, numLock) && (!editKeys[code] || IsKeypadDigit(c));
    if (FieldEditing() && (keys.pressed[code] & kKeyOn) && fields) held = true;
    if (!held) continue;
    keys.pressed[code] = 0;
    keys.current[code] = 0;
    if (keys.released[code] & kKeyOn) {
      keys.released[code] = 0;
      held = false;
    }
  }
}

void PrepareInputFrame() {
  SyncImeState();
  if (g_ime.pending) ResetInputState(true, true, false, false);
}

void ResetIme() {
  g_ime = ImeState{};
  platform::StopTextInput();
}

}  // namespace emaki
