// The frame pacer: decides when a frame is due and how many 16 ms logic
// ticks it runs so that game time keeps up with the wall clock.
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

inline constexpr int kFramePeriodMs = 16;  // one logic tick
inline constexpr int kDefaultSkipCap = 8;

struct FramePacer {
  int skipCap = kDefaultSkipCap;  // CfgCtrl changes it
  int32_t lastFrameTime = 0;
  std::array<int32_t, 8> lateness{};  // ms late (or early, negative) per frame
  int ringIndex = 0;
  int32_t ringSum = 0;
  // Of the last frame, written by StepFrame.
  int lastTicks = 0;
  int32_t lastLogicMs = 0;
  int32_t lastRenderMs = 0;
};

FramePacer& Pacer();

// Fast mode: FastModeFlag or skip mode, unless register 150 vetoes it.
bool FastModeActive();
// The ticks of a frame due at `now` (ms), or -1 when none is due yet; with
// `sleepMs` the time to sleep before the next check. Sets WaitVerticalBlank.
int PaceFrame(int32_t now, int32_t* sleepMs);
// When the next frame falls due (ms, the clock of PaceFrame): the loop sleeps
// until then instead of the period less one millisecond and polling after.
int32_t NextFrameDue();
// The loop slept on a page that could not change: each frame that fell due
// before `now` would have run one tick on time, and is counted so (the
// lateness ring as on-time frames leave it). Returns how many; a frame due
// exactly at `now` is left to PaceFrame.
int PassIdleFrames(int32_t now);
// SkipReset: the lateness forgotten, the next frame measured from now.
void SkipReset();
void ResetFramePacer();

}  // namespace emaki
