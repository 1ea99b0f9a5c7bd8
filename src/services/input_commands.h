// The script's input and cursor commands: KeyJump, KeyStsGet, KeyStsSet,
// KeyMouse, KeyReset, Mouse, MPos, MClip, MouseReset and CurCtrl.
#pragma once

namespace emaki {

// CurCtrl's operations.
inline constexpr int kCurCtrlSheet = 257;
inline constexpr int kCurCtrlFrame = 259;
inline constexpr int kCurCtrlSelect = 515;

void BindInputCommands();

}  // namespace emaki
