// What the input layer reads from, and asks of, the modules above it (the
// shell, the message code and the run-mode owner). The shell installs them
// at start-up; an empty hook means "not there" (tests, or before start-up
// ends).
#pragma once

#include <array>
#include <cstdint>

#include "platform/hook_table.h"

namespace emaki {

// The window as the shell keeps it.
struct InputWindowInfo {
  bool fullScreen = false;
  int clientLeft = 0;  // client origin on the desktop, for screen positions
  int clientTop = 0;
  int desktopWidth = 800;
  int desktopHeight = 600;
};

// The message code's key masks and hide words that the mode keys read.
struct MessageKeyView {
  std::array<uint32_t, 9> masks{};      // MessageKeyMasks 1..9 at [0..8]
  std::array<uint32_t, 4> modeWords{};  // the mode words of masks 3, 4, 5, 6
  uint32_t state = 0;                   // MessageKeyState
  uint32_t hiddenState = 0;             // HiddenState
  uint32_t cursorHideWord = 0;          // CursorHideWord
};

struct InputHooks {
  InputWindowInfo (*windowInfo)() = nullptr;
  // Moves the system cursor to a client position (logical pixels in full screen).
  void (*warpCursor)(int x, int y) = nullptr;
  uint32_t (*runModeFlags)() = nullptr;
  void (*setRunModeFlags)(uint32_t bits, int operation) = nullptr;
  MessageKeyView (*messageKeys)() = nullptr;
  int32_t (*fastModeVeto)() = nullptr;  // script register 150
  // The window buttons under the pointer (script register 94): a click
  // there is the button's, not a mode key's.
  int32_t (*windowButtonHover)() = nullptr;
  // The IME's own windows changed: repaint the whole window.
  void (*redrawWindow)() = nullptr;
};

template <>
InputHooks& HookStorage<InputHooks>();
const InputHooks& InputHooksTable();

InputWindowInfo CurrentWindowInfo();

}  // namespace emaki
