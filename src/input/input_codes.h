// The single numbering of every input the engine reads (352 input codes):
// keyboard keys 0-255 by key code, the mouse from 260, two joysticks from
// 288. Other codes are never on.
#pragma once

#include <cstdint>

namespace emaki {

inline constexpr int kInputCodeCount = 352;
inline constexpr int kKeyCodeCount = 256;

inline constexpr int kCodeTiltNegative = 260;
inline constexpr int kCodeTiltPositive = 261;
inline constexpr int kCodeWheelUp = 262;
inline constexpr int kCodeWheelDown = 263;
inline constexpr int kCodeMouseLeft = 272;  // then right, middle, fourth, fifth
inline constexpr int kMouseButtonCodes = 5;
inline constexpr int kCodeMouseLast = 287;  // buttons 6 to 16 are known, never sampled

// Joystick n (0 or 1) starts at kCodeJoystick + 32 * n: eight axis directions
// (X-, X+, Y-, Y+, rotation-Z-, rotation-Z+, Z-, Z+), then 16 buttons at +16.
inline constexpr int kCodeJoystick = 288;
inline constexpr int kCodesPerJoystick = 32;
inline constexpr int kJoystickButtonOffset = 16;
inline constexpr int kJoystickButtons = 16;
inline constexpr int kReadJoysticks = 2;
inline constexpr int kCodeJoystickLast = 351;

// Key codes the engine itself tests.
inline constexpr int kKeyEscape = 0x01;
inline constexpr int kKeyQ = 0x10;
inline constexpr int kKeyW = 0x11;
inline constexpr int kKeyReturn = 0x1C;
inline constexpr int kKeyLeftCtrl = 0x1D;
inline constexpr int kKeyLeftShift = 0x2A;
inline constexpr int kKeyRightShift = 0x36;
inline constexpr int kKeyRightCtrl = 0x9D;

// The Windows virtual key of a code, as the async key query numbers keys:
// keyboard codes through the inverse of the virtual-key table (the lowest
// virtual key where several share a code, 0 where none has it), mouse
// buttons 1, 2, 4, 5, 6; 0 for every other code.
uint8_t CodeToVirtualKey(int code);
// The key code of a virtual key, 0 for none.
uint8_t VirtualKeyToCode(int virtualKey);

}  // namespace emaki
