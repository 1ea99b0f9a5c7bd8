// Modal message boxes. Texts are Shift-JIS; the backend converts them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/hook_table.h"

namespace emaki::platform {

// Button sets and icons, combinable as type words.
inline constexpr unsigned kBoxOk = 0x0;
inline constexpr unsigned kBoxOkCancel = 0x1;
inline constexpr unsigned kBoxYesNoCancel = 0x3;
inline constexpr unsigned kBoxYesNo = 0x4;
inline constexpr unsigned kBoxRetryCancel = 0x5;
inline constexpr unsigned kBoxButtonMask = 0xF;
inline constexpr unsigned kBoxIconError = 0x10;
inline constexpr unsigned kBoxIconQuestion = 0x20;
inline constexpr unsigned kBoxIconWarning = 0x30;
inline constexpr unsigned kBoxIconInformation = 0x40;
inline constexpr unsigned kBoxIconMask = 0xF0;
// Which button Return presses; the first without these.
inline constexpr unsigned kBoxDefaultSecond = 0x100;
inline constexpr unsigned kBoxDefaultThird = 0x200;
inline constexpr unsigned kBoxDefaultMask = 0xF00;

// Pressed-button identifiers.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;
inline constexpr int kButtonRetry = 4;
inline constexpr int kButtonYes = 6;
inline constexpr int kButtonNo = 7;

struct MessageBoxRequest {
  std::string text;     // Shift-JIS
  std::string caption;  // Shift-JIS
  unsigned type = kBoxOk;
};

// Answers a box in place of the backend (tests); empty restores the backend.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// What a box asks of the layers above.
struct MessageBoxHooks {
  // Where the program stands as the box opens ("Script/a.qbs:12"), or empty.
  std::string (*place)() = nullptr;
  // Called before a box holds the program, for what must not wait for it.
  void (*beforeHold)() = nullptr;
};

// Shows the box and returns the pressed button. Its text also goes to
// stderr as one line, after the place when there is one, so that a machine
// without a display (or a log) still tells what the box said. With no
// display (null backend; SDL's dummy or offscreen driver; neither DISPLAY
// nor WAYLAND_DISPLAY before the window opens) nothing is shown and no
// other program is started: a box that offers Cancel answers Cancel, one
// with Yes and No only answers No, any other OK.
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned type);

// Runs BOX, a call that waits for a box shown in child processes of this
// thread, and returns what it returns. While two quit signals are pending
// (SIGTERM or SIGINT, twice) every process the call has started, and all
// that each started, is killed, however often the call starts another, so
// that the call returns and the game can end.
int WatchedForQuitSignals(const std::function<int()>& box);

// A box shown again at the same place with the same text (a script that
// meets it every tick) is told on stderr only the first time; a box without
// a place is told every time. This forgets the boxes told (a new game).
void ForgetToldMessageBoxes();

}  // namespace emaki::platform

namespace emaki {
template <>
platform::MessageBoxHooks& HookStorage<platform::MessageBoxHooks>();
}  // namespace emaki
