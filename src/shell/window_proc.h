// The game window and its window procedure: the platform's window events
// become the messages below, queued and handled one per loop turn.
#pragma once

#include <cstdint>

namespace emaki {

enum class WindowMessage {
  kDestroy,
  kClose,
  kMove,         // x, y: the window's new position
  kActivate,     // param: nonzero when activated
  kActivateApp,  // param: nonzero when the application became active; x: nonzero when the
                 // focus came with the click or key being read
  kPaint,
  kSetCursor,
  kSysKeyDown,  // param: a SystemKey
  kSysCommand,  // param: a SystemCommand
  kInitMenu,
  kModeSwitchDone,  // param: 1 after entering full screen, 0 after leaving it
};

enum SystemKey : int32_t { kSysKeyReturn = 1, kSysKeyAlt, kSysKeyF10, kSysKeyF4, kSysKeyOther };
enum SystemCommand : int32_t { kScClose = 1, kScSize, kScMaximize, kScScreenSave, kScOther };

struct WindowEvent {
  WindowMessage message = WindowMessage::kPaint;
  int32_t param = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// 1 when the message was handled here (no default processing follows).
int GameWindowProc(const WindowEvent& event);

// The message queue of the window: posted messages, handled in order.
void PostWindowMessage(const WindowEvent& event);
bool TakeWindowMessage(WindowEvent* out);
int PostedMessageCount();
void PostQuitMessage();

// The window with the built-in title, placed, hidden until InitGame shows it.
int CreateGameWindow();
// DestroyWindow: the destroy message is handled at once, then the window goes.
void DestroyMainWindow();
void PlaceMainWindow(int centre);
void StoreWindowPos(int left, int top);
int SetWindowStyleMode(int fullScreen);
int SetScreenSaverHooks(int mask, int on);
bool ScreenSaverSuppressed();
// The window's client position on the desktop as last known.
void WindowPosition(int* left, int* top);

// Alt+Enter and Alt+F4, seen in this tick's key state: the keys reach the
// engine as device input, not as window messages.
void HandleSystemKeys();

// From a close until the quit menu it opened has been answered (closed
// again, or the game ended), and while an exit is asked (QuitRequest).
bool CloseQuestionOpen();

// Installs the window procedure on the platform's event hook, and the
// close question on the platform's end check.
void InstallWindowEventHook();

void ResetWindowProc();

}  // namespace emaki
