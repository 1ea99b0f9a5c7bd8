#include "platform/backend.h"

#include <SDL.h>

#include <cstdlib>

namespace emaki::platform {

namespace {
BackendKind g_backend = BackendKind::kNull;
}

void InitPlatform(BackendKind kind) {
  g_backend = kind;
  if (kind != BackendKind::kSdl) return;
  // No display to open: the game still runs, on the dummy video driver.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
  SDL_SetMainReady();
}

void ShutdownPlatform() {
  if (g_backend == BackendKind::kSdl) SDL_Quit();
  g_backend = BackendKind::kNull;
}

BackendKind CurrentBackend() { return g_backend; }

}  // namespace emaki::platform
