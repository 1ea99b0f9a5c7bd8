// The platform hands over the window events it does not translate itself as
// SDL events; this file alone reads them and turns them into the window's
// own messages.
#include <SDL.h>

#include "platform/display_window.h"
#include "platform/input_events.h"
#include "shell/window_proc.h"

namespace emaki {

namespace {

void Post(WindowMessage message, int32_t param = 0, int32_t x = 0, int32_t y = 0) {
  PostWindowMessage({message, param, x, y});
}

void TranslateWindowEvent(const SDL_WindowEvent& w) {
  if (w.windowID != platform::GameWindowId()) return;
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Post(WindowMessage::kActivate, 1);
      Post(WindowMessage::kActivateApp, 1);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Post(WindowMessage::kActivate, 0);
      Post(WindowMessage::kActivateApp, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED: Post(WindowMessage::kPaint); break;
    case SDL_WINDOWEVENT_MOVED: Post(WindowMessage::kMove, 0, w.data1, w.data2); break;
    case SDL_WINDOWEVENT_ENTER: Post(WindowMessage::kSetCursor); break;
    // The close box: the game's quit menu decides.
    case SDL_WINDOWEVENT_CLOSE: Post(WindowMessage::kSysCommand, kScClose); break;
    default: break;
  }
}

void OnPlatformEvent(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    TranslateWindowEvent(event.window);
  } else if (event.type == SDL_QUIT) {
    // A request to end from outside the window goes the close box's way.
    Post(WindowMessage::kSysCommand, kScClose);
  }
}

}  // namespace

void InstallWindowEventHook() { platform::SetWindowEventHook(OnPlatformEvent); }

}  // namespace emaki
