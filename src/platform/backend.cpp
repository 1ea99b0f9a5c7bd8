#include "platform/backend.h"

#include <SDL.h>

namespace emaki::platform {

namespace {
BackendKind g_backend = BackendKind::kNull;
}

void InitPlatform(BackendKind kind) {
  g_backend = kind;
  if (kind == BackendKind::kSdl) SDL_SetMainReady();
}

void ShutdownPlatform() {
  if (g_backend == BackendKind::kSdl) SDL_Quit();
  g_backend = BackendKind::kNull;
}

BackendKind CurrentBackend() { return g_backend; }

}  // namespace emaki::platform
