// Keyboard keys in the engine's 0..255 key-code numbering (the PC keyboard's
// set-1 scan codes, extended keys with bit 7), translated by key position
// from SDL scan codes (USB HID usages), so a Japanese 106-key board and a
// US board give the codes the game's bindings expect.
#pragma once

#include <cstdint>

namespace emaki::platform {

// The key code of an SDL scan code, or 0 for a key the engine does not know.
uint8_t KeyCodeFromSdlScancode(int scancode);

}  // namespace emaki::platform
