/*
 * Keeps the backend chosen for the run and the text of the last device failure, prepares the
 * process for SDL before a subsystem is opened, and shuts SDL down at the end.
 */
#include "platform/backend.h"

#include <SDL.h>

#include <cstdlib>
#include <utility>

#include "platform/quit_signal.h"
#include "platform/system_cursor.h"

namespace emaki::platform {

namespace {
BackendKind g_backend = BackendKind::kNull;
std::string g_deviceError;
}  // namespace

void InitPlatform(BackendKind kind) {
  g_backend = kind;
  if (kind != BackendKind::kSdl) return;
  InstallQuitSignals();
  // No display to open (none named, or set but empty): the game still
  // runs, on the dummy video driver.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
    // Overwrite is 0, so a driver already named in SDL_VIDEODRIVER stays in force.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
  SDL_SetMainReady();
}

void ShutdownPlatform() {
  ResetPointerCursors();
  if (g_backend == BackendKind::kSdl) SDL_Quit();
  g_backend = BackendKind::kNull;
}

BackendKind CurrentBackend() { return g_backend; }

std::string TakeDeviceError() { return std::exchange(g_deviceError, std::string()); }

void NoteDeviceError(const char* what) {
  const char* text = g_backend == BackendKind::kSdl ? SDL_GetError() : "";
  // A second failure before TakeDeviceError replaces the first; with no SDL text the message reads
  // like "video: failed".
  g_deviceError = std::string(what) + ": " + (text && text[0] ? text : "failed");
}

}  // namespace emaki::platform
