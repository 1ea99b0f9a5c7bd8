// Drives the input layer tick by tick on the null backend's event queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "input/buttons.h"
#include "input/ime.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "platform/backend.h"
#include "platform/input_events.h"

namespace emaki::testing {

// The input state is global, so the helpers are static and hold nothing themselves. Pushed events
// wait in the queue until `Tick`, so several pushes before one tick belong to the same tick.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    ResetAll();
    InitInputDevices();
    // Start on the screen, as the start-up warp to (400, 300) does.
    Move(400, 300);
    // Without this tick the move would still be queued, and buttons count only while the cursor is
    // on the screen. It also advances the free-running mouse repeat by one.
    Tick();
  }
  void TearDown() override { ResetAll(); }

  // Runs before and after each test, so hooks, key state or queued events cannot leak into the
  // next one.
  static void ResetAll() {
    ClearHooks<InputHooks>();
    ResetKeyState();
    ResetButtons();
    ResetIme();
    platform::ClearInputEvents();
  }

  static void Push(platform::InputEventKind kind, int code = 0, int x = 0, int y = 0, int value = 0,
                   int joystick = -1) {
    platform::InputEvent e;
    e.kind = kind;
    e.code = code;
    e.x = x;
    e.y = y;
    e.value = value;
    e.joystick = joystick;
    platform::PushInputEvent(e);
  }
  static void KeyDown(int code) { Push(platform::InputEventKind::kKeyDown, code); }
  static void KeyUp(int code) { Push(platform::InputEventKind::kKeyUp, code); }
  static void Move(int x, int y) { Push(platform::InputEventKind::kMouseMotion, 0, x, y); }
  // For text events x and y carry the selection's start and length, not a position.
  static void Text(platform::InputEventKind kind, const std::string& utf8, int start = 0, int length = 0) {
    platform::InputEvent e;
    e.kind = kind;
    e.text = utf8;
    e.x = start;
    e.y = length;
    platform::PushInputEvent(e);
  }

  // Events must be pumped first, or the update would miss what was just pushed.
  static void Tick() {
    platform::PumpPlatformEvents();
    UpdateInput();
  }
  static void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }

  static bool Current(int code) { return GetKeyStateArray().current[static_cast<size_t>(code)] & kKeyOn; }
  static bool Pressed(int code) { return GetKeyStateArray().pressed[static_cast<size_t>(code)] & kKeyOn; }
  static bool Released(int code) { return GetKeyStateArray().released[static_cast<size_t>(code)] & kKeyOn; }
  static const ButtonMaskWords& Words() { return GetButtonMasks().words; }
};

// Valid for 0 to 31; the unsigned 1 lets button 31 use the top bit.
inline constexpr uint32_t Bit(int button) { return 1u << button; }

}  // namespace emaki::testing
