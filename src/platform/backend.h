// The platform seam: one backend chosen at start for the whole run.
// `kSdl` talks to a real window, audio device and message boxes;
// `kNull` has none of them and is driven by the tests.
#pragma once

namespace emaki::platform {

enum class BackendKind { kNull, kSdl };

// Selects the backend; the null backend is in force until this is called.
// The SDL backend without a display (no DISPLAY or WAYLAND_DISPLAY) runs
// headless on SDL's dummy video driver.
void InitPlatform(BackendKind kind);
void ShutdownPlatform();
BackendKind CurrentBackend();

}  // namespace emaki::platform
