// The skip and auto mode keys of the per-tick update: held and toggle keys
// that start skip mode, the keys that end it, and the auto-mode toggle.
// Everything goes through the run-mode hooks; without them nothing happens.
#pragma once

#include <cstdint>

#include "input/buttons.h"

namespace emaki {

// Run-mode bits the keys read and write.
inline constexpr uint32_t kRunSkipByHold = 0x4;
inline constexpr uint32_t kRunKeysMustRelease = 0x8;
inline constexpr uint32_t kRunMessageKeysAllowed = 0x100;
inline constexpr uint32_t kRunMessageKeysBlocked = 0x200;
inline constexpr uint32_t kRunSkip = 0x400;
inline constexpr uint32_t kRunSkipping = 0x800;
inline constexpr uint32_t kRunEndSkip = 0x1000;
inline constexpr uint32_t kRunAutoAllowed = 0x1000000;
inline constexpr uint32_t kRunAuto = 0x4000000;
inline constexpr uint32_t kRunAutoRunning = 0x8000000;
inline constexpr uint32_t kRunEndAuto = 0x10000000;

// `async` is this tick's TestButtonsAsync over all buttons.
void ApplyModeKeys(const ButtonMaskWords& words, uint32_t async);

// The stop-switch part of a mask's mode word.
void ApplyModeWord(uint32_t modeWord);

}  // namespace emaki
