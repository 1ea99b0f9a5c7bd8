// Input devices and the per-tick key state: keyboard, mouse and the first
// two of up to 16 joysticks, read from the platform's device events once
// per logic tick into four arrays over the input codes.
#pragma once

#include <array>
#include <cstdint>

#include "input/input_codes.h"

namespace emaki {

inline constexpr uint8_t kKeyOn = 0x80;

struct KeyStateArray {
  std::array<uint8_t, kInputCodeCount> current{};   // down this tick
  std::array<uint8_t, kInputCodeCount> pressed{};   // went down since the last tick
  std::array<uint8_t, kInputCodeCount> released{};  // went up since the last tick
  std::array<uint8_t, kInputCodeCount> previous{};  // last tick's current
};

// Bits of CursorRecord::buttons.
inline constexpr uint32_t kCursorLeft = 0x1;
inline constexpr uint32_t kCursorRight = 0x2;
inline constexpr uint32_t kCursorMiddle = 0x4;
inline constexpr uint32_t kCursorFourth = 0x8;
inline constexpr uint32_t kCursorFifth = 0x10;

struct CursorRecord {
  uint32_t buttons = 0;
  int clientX = 0;
  int clientY = 0;
  int screenX = 0;
  int screenY = 0;
};

struct MouseClipRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct MouseMotion {
  int dx = 0;
  int dy = 0;
};

// Joystick thresholds on the 0..65535 axis range.
inline constexpr int kAxisLowThreshold = 16384;
inline constexpr int kAxisHighThreshold = 49152;

const KeyStateArray& GetKeyStateArray();
// Script commands write the arrays too.
KeyStateArray& EditKeyStateArray();

// Opens the devices (joysticks already attached are found by the next
// sample), clears the current array and rotates; 1.
int InitInputDevices();
// Releases and re-creates every device; after display-mode switches.
int ReinitInputDevices();
void ReleaseInputDevices();
// Window activation: devices are read only while the game is in front
// (foreground, non-exclusive). Devices start acquired.
void AcquireInputDevices(bool active);

void RotateKeyState();
void SampleInputDevices();

// The cursor record of this tick, with the screen position filled in.
void GetCursorRecord(CursorRecord* out);
MouseMotion GetMouseMotion();
// Null keeps the stored rectangle. The clip holds in full screen only.
void SetMouseClipRect(const MouseClipRect* rect, bool on);
// Moves the system cursor to a client position.
void SetCursorClientPos(int x, int y);

// Asynchronous key query by virtual key: 0x8000 while down, 0x0001 when
// pressed since the last query of that key (the query clears it).
uint16_t QueryAsyncKey(int virtualKey);
void ClearKeyLatches();
// NumLock as the last key event reported it.
bool NumLockOn();

// Everything back to the state before InitInputDevices, for tests.
void ResetKeyState();

}  // namespace emaki
