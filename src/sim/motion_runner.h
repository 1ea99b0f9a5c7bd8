// The motion runner: once per logic tick (after the scripts, the control
// windows and the chips) and once after a page snapshot is restored, every
// active run slot plays its current step on its target, goes on to the
// next step in the same call when a step is done, and is freed after its
// last step.
#pragma once

#include <cstdint>

namespace emaki {

// Screen size the projections centre on, and what the cross-fade captures.
inline constexpr int32_t kMotionScreenWidth = 800;
inline constexpr int32_t kMotionScreenHeight = 600;
inline constexpr int kCrossFadeSurface = 993;
inline constexpr int kCrossFadeObject = 1493;
inline constexpr int32_t kCrossFadePriority = 990;

// Step kinds (word 0 of a definition).
inline constexpr int32_t kMotionToneCurves = 0x100F;
inline constexpr int32_t kMotionMove3D = 0x1010;
inline constexpr int32_t kMotionCrossFade = 0x1020;
inline constexpr int32_t kMotionBodyPicture = 0x2000;
inline constexpr int32_t kMotionPartPicture = 0x2001;
inline constexpr int32_t kMotionSetCurrent = 0x2010;
inline constexpr int32_t kMotionMoveToCurrent = 0x2011;

// Whether the slot stands on a cross-fade step that holds the captured
// screen (object 1493 over the game, surface 993, the overlays off).
bool HoldsCapturedCrossFade(int slot);
// Lets go of that capture as the step's end does: object 1493 and surface
// 993 freed, the overlays on again, a full redraw. Whatever leaves such a
// step early (its done bit, a finish flag, a stop, a clear, a reset, a
// load) calls it, so the old screen never stays over the game.
void ReleaseCrossFade(int slot);
// A restore keeps no capture: no slot holds one any longer.
void ForgetCrossFadeOwner();

// Slot -1 (any negative) runs slots 0 to 19 in order, another the one
// slot; 1.
int AutoDBRunFrame(int ignored, int slot);
// No slot is active: AutoDBRunFrame does nothing.
bool MotionRunnerIdle();

}  // namespace emaki
