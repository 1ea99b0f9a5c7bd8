// The platform seam: one backend chosen at start for the whole run.
// `kSdl` talks to a real window, audio device and message boxes;
// `kNull` has none of them and is driven by the tests.
#pragma once

#include <string>

namespace emaki::platform {

enum class BackendKind { kNull, kSdl };

// Selects the backend; the null backend is in force until this is called.
// The SDL backend without a display (no DISPLAY or WAYLAND_DISPLAY) runs
// headless on SDL's dummy video driver.
void InitPlatform(BackendKind kind);
void ShutdownPlatform();
BackendKind CurrentBackend();

// Why the last window, screen or sound device failed to open, in the
// library's own words ("video: ..." or "audio: ..."), once: empty when none
// has failed since the last call.
std::string TakeDeviceError();
// Keeps the library's current error under `what` (the backends' own use).
void NoteDeviceError(const char* what);

}  // namespace emaki::platform
