// The platform's window events turned into the window's own messages.
#include "platform/input_events.h"
#include "shell/window_proc.h"

namespace emaki {

namespace {

void Post(WindowMessage message, int32_t param = 0, int32_t x = 0, int32_t y = 0) {
  PostWindowMessage({message, param, x, y});
}

void OnWindowEvent(const platform::WindowEvent& event) {
  using Kind = platform::WindowEventKind;
  switch (event.kind) {
    case Kind::kFocusGained:
      Post(WindowMessage::kActivate, 1);
      Post(WindowMessage::kActivateApp, 1, event.x);
      break;
    case Kind::kFocusLost:
      Post(WindowMessage::kActivate, 0);
      Post(WindowMessage::kActivateApp, 0);
      break;
    case Kind::kExposed: Post(WindowMessage::kPaint); break;
    case Kind::kMoved: Post(WindowMessage::kMove, 0, event.x, event.y); break;
    case Kind::kPointerEnter: Post(WindowMessage::kSetCursor); break;
    // The close box, and an end asked from outside: the game's quit menu decides.
    case Kind::kCloseRequest:
    case Kind::kQuitRequest: Post(WindowMessage::kSysCommand, kScClose); break;
  }
}

}  // namespace

void InstallWindowEventHook() {
  platform::SetWindowEventHook(OnWindowEvent);
  platform::SetCloseQuestionHook(CloseQuestionOpen);
}

}  // namespace emaki
