// The script's input and cursor commands: KeyJump, KeyStsGet, KeyStsSet,
// KeyMouse, KeyReset, Mouse, MPos, MClip, MouseReset and CurCtrl.
#pragma once

#include "platform/hook_table.h"

namespace emaki {

// What KeyReset asks of the control windows above.
struct InputCommandHooks {
  // The control windows take their input copy again.
  void (*retakeControlInput)() = nullptr;
};
template <>
InputCommandHooks& HookStorage<InputCommandHooks>();
const InputCommandHooks& InputCommandHooksTable();

// CurCtrl's operations.
inline constexpr int kCurCtrlSheet = 257;
inline constexpr int kCurCtrlFrame = 259;
inline constexpr int kCurCtrlSelect = 515;

void BindInputCommands();

}  // namespace emaki
