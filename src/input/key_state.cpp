#include "input/key_state.h"

#include <algorithm>
#include <cstddef>

#include "input/buttons.h"
#include "input/input_hooks.h"
#include "platform/display_window.h"
#include "platform/input_events.h"

namespace emaki {

namespace {

using platform::InputEvent;
using platform::InputEventKind;

constexpr int kMaxJoysticks = 16;
constexpr int kAxisCentre = 32768;
// Direction pairs of a joystick, in code order: X, Y, rotation-Z, Z.
constexpr int kAxisPairs = 4;
constexpr int kPairX = 0;
constexpr int kPairY = 1;
constexpr int kPairRotationZ = 2;
constexpr int kPairZ = 3;

struct JoystickSlot {
  int32_t id = -1;
  std::array<int, kAxisPairs> axes{kAxisCentre, kAxisCentre, kAxisCentre, kAxisCentre};
  std::array<int, 2> hat{kAxisCentre, kAxisCentre};  // the first hat as an X and a Y value
  uint32_t buttons = 0;
};

struct DeviceState {
  bool open = false;
  bool acquired = false;
  std::array<bool, kKeyCodeCount> keyDown{};
  uint32_t mouseDown = 0;  // kCursor* bits
  // Held across a mode switch as the mouse itself said; until an event of
  // theirs comes, the mouse is asked each tick whether they are still held.
  uint32_t unsureButtons = 0;
  // Let go as the mouse said, before their release event: that event,
  // should it still come, is no second release.
  uint32_t settledButtons = 0;
  int pointerX = 0;
  int pointerY = 0;
  int lastRawX = 0;
  int lastRawY = 0;
  MouseMotion motion;
  CursorRecord cursor;
  MouseClipRect clip;
  bool clipOn = false;
  std::array<JoystickSlot, kMaxJoysticks> joysticks;
  int joystickCount = 0;
  bool joysticksChanged = false;
  std::array<uint8_t, 256> latched{};  // by virtual key
  bool numLock = false;
};

KeyStateArray g_keys;
DeviceState g_dev;

bool On(uint8_t b) { return (b & kKeyOn) != 0; }

// SDL numbers axes X, Y, Z, then rotations; as the multimedia joystick
// functions did, the third axis counts as Z and the fourth as rotation-Z.
int PairOfAxis(int axis) {
  switch (axis) {
    case 0: return kPairX;
    case 1: return kPairY;
    case 2: return kPairZ;
    case 3: return kPairRotationZ;
    default: return -1;
  }
}

int JoystickIndex(int32_t id) {
  for (int i = 0; i < g_dev.joystickCount; ++i) {
    if (g_dev.joysticks[static_cast<size_t>(i)].id == id) return i;
  }
  return -1;
}

void AddJoystick(int32_t id) {
  if (JoystickIndex(id) >= 0 || g_dev.joystickCount >= kMaxJoysticks) return;
  JoystickSlot slot;
  slot.id = id;
  g_dev.joysticks[static_cast<size_t>(g_dev.joystickCount++)] = slot;
  g_dev.joysticksChanged = true;
}

void RemoveJoystick(int32_t id) {
  int index = JoystickIndex(id);
  if (index < 0) return;
  std::copy(g_dev.joysticks.begin() + index + 1, g_dev.joysticks.begin() + g_dev.joystickCount,
            g_dev.joysticks.begin() + index);
  g_dev.joysticks[static_cast<size_t>(--g_dev.joystickCount)] = JoystickSlot{};
  g_dev.joysticksChanged = true;
}

void LatchKey(int code) {
  uint8_t vk = CodeToVirtualKey(code);
  if (vk != 0) g_dev.latched[vk] = 1;
  // The generic modifier keys answer for both sides.
  if (code == kKeyRightShift) g_dev.latched[0x10] = 1;
  if (code == kKeyRightCtrl) g_dev.latched[0x11] = 1;
  if (code == 0xB8) g_dev.latched[0x12] = 1;
}

void MarkEvent(std::array<uint8_t, kInputCodeCount>& array, int code, bool reported) {
  if (reported) array[static_cast<size_t>(code)] = kKeyOn;
}

// A buffered axis (or hat) event: a press of the direction it moved into,
// unless that was already on last tick; back in the middle releases what was on.
void AxisEvent(int base, int pair, int value) {
  size_t negative = static_cast<size_t>(base + 2 * pair);
  size_t positive = negative + 1;
  if (value < kAxisLowThreshold) {
    if (!On(g_keys.previous[negative])) g_keys.pressed[negative] = kKeyOn;
  } else if (value > kAxisHighThreshold) {
    if (!On(g_keys.previous[positive])) g_keys.pressed[positive] = kKeyOn;
  } else {
    if (On(g_keys.previous[negative])) g_keys.released[negative] = kKeyOn;
    if (On(g_keys.previous[positive])) g_keys.released[positive] = kKeyOn;
  }
}

int HatValue(bool negative, bool positive) {
  if (negative) return 0;
  if (positive) return 65535;
  return kAxisCentre;
}

void JoystickEvent(const InputEvent& e) {
  int index = JoystickIndex(e.joystick);
  if (index < 0) return;
  JoystickSlot& slot = g_dev.joysticks[static_cast<size_t>(index)];
  bool read = g_dev.acquired && index < kReadJoysticks;
  int base = kCodeJoystick + kCodesPerJoystick * index;
  switch (e.kind) {
    case InputEventKind::kJoyAxis: {
      int pair = PairOfAxis(e.code);
      if (pair < 0) return;
      slot.axes[static_cast<size_t>(pair)] = e.value + kAxisCentre;
      if (read) AxisEvent(base, pair, e.value + kAxisCentre);
      return;
    }
    case InputEventKind::kJoyHat: {
      // The engine has no hat codes; the first hat moves the X and Y directions.
      if (e.code != 0) return;
      slot.hat[0] = HatValue(e.value & platform::kHatLeft, e.value & platform::kHatRight);
      slot.hat[1] = HatValue(e.value & platform::kHatUp, e.value & platform::kHatDown);
      if (read) {
        AxisEvent(base, kPairX, slot.hat[0]);
        AxisEvent(base, kPairY, slot.hat[1]);
      }
      return;
    }
    case InputEventKind::kJoyButtonDown:
    case InputEventKind::kJoyButtonUp: {
      if (e.code < 0 || e.code >= 32) return;
      bool down = e.kind == InputEventKind::kJoyButtonDown;
      uint32_t bit = 1u << e.code;
      slot.buttons = down ? slot.buttons | bit : slot.buttons & ~bit;
      if (!read || e.code >= kJoystickButtons) return;
      int code = base + kJoystickButtonOffset + e.code;
      MarkEvent(down ? g_keys.pressed : g_keys.released, code, true);
      return;
    }
    default: return;
  }
}

void MouseEvent(const InputEvent& e) {
  switch (e.kind) {
    case InputEventKind::kMouseMotion:
      g_dev.pointerX = e.x;
      g_dev.pointerY = e.y;
      return;
    case InputEventKind::kMouseButtonDown:
    case InputEventKind::kMouseButtonUp: {
      g_dev.pointerX = e.x;
      g_dev.pointerY = e.y;
      if (e.code < 0 || e.code >= kMouseButtonCodes) return;
      bool down = e.kind == InputEventKind::kMouseButtonDown;
      uint32_t bit = 1u << e.code;
      g_dev.unsureButtons &= ~bit;
      const bool settled = (g_dev.settledButtons & bit) != 0;
      g_dev.settledButtons &= ~bit;
      if (!down && settled) return;
      g_dev.mouseDown = down ? g_dev.mouseDown | bit : g_dev.mouseDown & ~bit;
      int code = kCodeMouseLeft + e.code;
      if (down) LatchKey(code);
      // A click shorter than a tick (a touchpad tap) still counts.
      MarkEvent(down ? g_keys.pressed : g_keys.released, code, g_dev.acquired);
      return;
    }
    case InputEventKind::kMouseWheel: {
      if (!g_dev.acquired) return;
      auto set = [](int code) {
        g_keys.current[static_cast<size_t>(code)] = kKeyOn;
        g_keys.pressed[static_cast<size_t>(code)] = kKeyOn;
      };
      if (e.y > 0) set(kCodeWheelUp);
      if (e.y < 0) set(kCodeWheelDown);
      if (e.x < 0) set(kCodeTiltNegative);
      if (e.x > 0) set(kCodeTiltPositive);
      return;
    }
    default: return;
  }
}

void DeviceEvent(const InputEvent& e) {
  switch (e.kind) {
    case InputEventKind::kKeyDown:
    case InputEventKind::kKeyUp: {
      if (e.code <= 0 || e.code >= kKeyCodeCount) return;
      bool down = e.kind == InputEventKind::kKeyDown;
      g_dev.numLock = e.value != 0;
      g_dev.keyDown[static_cast<size_t>(e.code)] = down;
      if (down) LatchKey(e.code);
      MarkEvent(down ? g_keys.pressed : g_keys.released, e.code, g_dev.acquired);
      return;
    }
    case InputEventKind::kJoyAdded: AddJoystick(e.joystick); return;
    case InputEventKind::kJoyRemoved: RemoveJoystick(e.joystick); return;
    case InputEventKind::kJoyAxis:
    case InputEventKind::kJoyHat:
    case InputEventKind::kJoyButtonDown:
    case InputEventKind::kJoyButtonUp: JoystickEvent(e); return;
    default: MouseEvent(e); return;
  }
}

void DeriveEdges(int first, int last) {
  for (int code = first; code <= last; ++code) {
    size_t c = static_cast<size_t>(code);
    bool now = On(g_keys.current[c]);
    bool before = On(g_keys.previous[c]);
    if (now && !before) g_keys.pressed[c] = kKeyOn;
    if (before && !now) g_keys.released[c] = kKeyOn;
  }
}

void FillKeyboard() {
  if (!g_dev.acquired) return;
  for (int code = 0; code < kKeyCodeCount; ++code) {
    if (g_dev.keyDown[static_cast<size_t>(code)]) g_keys.current[static_cast<size_t>(code)] = kKeyOn;
  }
}

// A release that went to the window a switch replaced never comes: the
// mouse is asked instead.
void SettleSwitchedButtons() {
  if (g_dev.unsureButtons == 0) return;
  const uint32_t gone = g_dev.unsureButtons & ~platform::HeldMouseButtons(g_dev.mouseDown);
  g_dev.mouseDown &= ~gone;
  g_dev.unsureButtons &= ~gone;
  g_dev.settledButtons |= gone;
}

void FillMouse() {
  SettleSwitchedButtons();
  if (g_dev.acquired) {
    g_dev.cursor.buttons = g_dev.mouseDown;
    for (int i = 0; i < kMouseButtonCodes; ++i) {
      if (g_dev.mouseDown & (1u << i)) g_keys.current[static_cast<size_t>(kCodeMouseLeft + i)] = kKeyOn;
    }
    DeriveEdges(kCodeMouseLeft, kCodeMouseLast);
  }
  // Wheel codes are set by the events; only their release is derived.
  for (int code = kCodeTiltNegative; code <= kCodeWheelDown; ++code) {
    size_t c = static_cast<size_t>(code);
    if (On(g_keys.previous[c]) && !On(g_keys.current[c])) g_keys.released[c] = kKeyOn;
  }
  int x = g_dev.pointerX;
  int y = g_dev.pointerY;
  if (CurrentWindowInfo().fullScreen && g_dev.clipOn) {
    x = std::clamp(x, g_dev.clip.x, std::max(g_dev.clip.x, g_dev.clip.x + g_dev.clip.width - 1));
    y = std::clamp(y, g_dev.clip.y, std::max(g_dev.clip.y, g_dev.clip.y + g_dev.clip.height - 1));
  }
  g_dev.motion = {x - g_dev.lastRawX, y - g_dev.lastRawY};
  g_dev.lastRawX = x;
  g_dev.lastRawY = y;
  g_dev.cursor.clientX = x;
  g_dev.cursor.clientY = y;
}

void FillJoystick(int index) {
  const JoystickSlot& slot = g_dev.joysticks[static_cast<size_t>(index)];
  int base = kCodeJoystick + kCodesPerJoystick * index;
  auto set = [](int code) { g_keys.current[static_cast<size_t>(code)] = kKeyOn; };
  for (int pair = 0; pair < kAxisPairs; ++pair) {
    int value = slot.axes[static_cast<size_t>(pair)];
    if (value < kAxisLowThreshold) set(base + 2 * pair);
    if (value > kAxisHighThreshold) set(base + 2 * pair + 1);
  }
  for (int pair = kPairX; pair <= kPairY; ++pair) {
    int value = slot.hat[static_cast<size_t>(pair)];
    if (value < kAxisLowThreshold) set(base + 2 * pair);
    if (value > kAxisHighThreshold) set(base + 2 * pair + 1);
  }
  for (int b = 0; b < kJoystickButtons; ++b) {
    if (slot.buttons & (1u << b)) set(base + kJoystickButtonOffset + b);
  }
}

void FillJoysticks() {
  if (g_dev.joysticksChanged) {
    // A changed set of joysticks starts from nothing down.
    for (int code = kCodeJoystick; code <= kCodeJoystickLast; ++code) {
      size_t c = static_cast<size_t>(code);
      g_keys.pressed[c] = g_keys.released[c] = g_keys.current[c] = 0;
    }
    g_dev.joysticksChanged = false;
  }
  if (!g_dev.acquired) return;
  for (int i = 0; i < std::min(g_dev.joystickCount, kReadJoysticks); ++i) FillJoystick(i);
}

void ClearJoysticks() {
  g_dev.joysticks.fill(JoystickSlot{});
  g_dev.joystickCount = 0;
  g_dev.joysticksChanged = false;
}

// The system pointer is kept in the clip too, not only CursorPos.
void ApplyPointerClip() {
  if (!CurrentWindowInfo().fullScreen || !g_dev.clipOn) {
    platform::SetPointerClip(nullptr);
    return;
  }
  const MouseClipRect& c = g_dev.clip;
  const platform::ScreenRect rect{c.x, c.y, c.x + std::max(c.width, 1), c.y + std::max(c.height, 1)};
  platform::SetPointerClip(&rect);
}

bool VirtualKeyDown(int vk) {
  auto keyDown = [](int code) { return code > 0 && g_dev.keyDown[static_cast<size_t>(code)]; };
  switch (vk) {
    case 0x01: return g_dev.mouseDown & kCursorLeft;
    case 0x02: return g_dev.mouseDown & kCursorRight;
    case 0x04: return g_dev.mouseDown & kCursorMiddle;
    case 0x05: return g_dev.mouseDown & kCursorFourth;
    case 0x06: return g_dev.mouseDown & kCursorFifth;
    case 0x10: return keyDown(kKeyLeftShift) || keyDown(kKeyRightShift);
    case 0x11: return keyDown(kKeyLeftCtrl) || keyDown(kKeyRightCtrl);
    case 0x12: return keyDown(0x38) || keyDown(0xB8);
    default: return keyDown(VirtualKeyToCode(vk));
  }
}

}  // namespace

const KeyStateArray& GetKeyStateArray() { return g_keys; }

KeyStateArray& EditKeyStateArray() { return g_keys; }

int InitInputDevices() {
  ReleaseInputDevices();
  platform::OpenInputDevices();
  g_dev.open = true;
  g_dev.acquired = true;
  ResetKeyRepeat();
  g_keys.current.fill(0);
  RotateKeyState();
  return 1;
}

int ReinitInputDevices() {
  // Keys keep what the keyboard last reported; joysticks are found again.
  platform::CloseInputDevices();
  ClearJoysticks();
  platform::OpenInputDevices();
  g_dev.open = true;
  // The mouse is read anew: a button let go during the switch sent its
  // release to the window as it was, and would stay held for good.
  g_dev.mouseDown = platform::HeldMouseButtons(g_dev.mouseDown);
  g_dev.unsureButtons = g_dev.mouseDown;
  g_dev.settledButtons = 0;
  ResetKeyRepeat();
  g_keys.current.fill(0);
  RotateKeyState();
  // The screen mode may have changed under the clip.
  ApplyPointerClip();
  return 1;
}

void ReleaseInputDevices() {
  if (!g_dev.open) return;
  platform::CloseInputDevices();
  ClearJoysticks();
  g_dev.open = false;
}

void AcquireInputDevices(bool active) { g_dev.acquired = active; }

void RotateKeyState() {
  g_keys.previous = g_keys.current;
  g_keys.current.fill(0);
  g_keys.pressed.fill(0);
  g_keys.released.fill(0);
  g_dev.cursor.buttons = 0;
}

void SampleInputDevices() {
  InputEvent event;
  while (platform::PollDeviceEvent(&event)) DeviceEvent(event);
  FillKeyboard();
  FillMouse();
  FillJoysticks();
}

void GetCursorRecord(CursorRecord* out) {
  InputWindowInfo window = CurrentWindowInfo();
  *out = g_dev.cursor;
  if (!window.fullScreen) {
    out->screenX = out->clientX + window.clientLeft;
    out->screenY = out->clientY + window.clientTop;
  } else {
    out->screenX = out->clientX;
    out->screenY = out->clientY;
  }
}

MouseMotion GetMouseMotion() { return g_dev.motion; }

void SetMouseClipRect(const MouseClipRect* rect, bool on) {
  if (rect != nullptr) g_dev.clip = *rect;
  g_dev.clipOn = on;
  ApplyPointerClip();
}

void SetCursorClientPos(int x, int y) {
  // The warp's own motion event may come late or not at all; the next
  // sample sees the new place either way.
  g_dev.pointerX = x;
  g_dev.pointerY = y;
  if (InputHooksTable().warpCursor != nullptr) InputHooksTable().warpCursor(x, y);
}

uint16_t QueryAsyncKey(int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 255) return 0;
  uint16_t result = VirtualKeyDown(virtualKey) ? 0x8000 : 0;
  if (g_dev.latched[static_cast<size_t>(virtualKey)]) result |= 0x0001;
  g_dev.latched[static_cast<size_t>(virtualKey)] = 0;
  return result;
}

void ClearKeyLatches() { g_dev.latched.fill(0); }

bool NumLockOn() { return g_dev.numLock; }

void ResetKeyState() {
  ReleaseInputDevices();
  g_keys = KeyStateArray{};
  g_dev = DeviceState{};
}

}  // namespace emaki
