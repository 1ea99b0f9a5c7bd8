/*
 * Turns the time since the last frame into a number of ticks. PaceFrame measures how late a due
 * frame is, TicksFromLateness adds that to a ring of eight and pays whole periods of debt as extra
 * ticks, then a cap and a slow-logic test cut the result. The state is shared in g_pacer, whose
 * last-frame figures StepFrame writes after each frame for the next PaceFrame to read.
 */
#include "shell/frame_pacer.h"

#include <algorithm>
#include <numeric>

#include "display/display.h"
#include "platform/clock.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "services/run_modes.h"

namespace emaki {

namespace {

FramePacer g_pacer;

constexpr uint32_t kRunModeSkip = 0x400;
constexpr int kRegisterFastModeVeto = 150;
// Half the normal period rounds the catch-up, also in fast mode.
constexpr int32_t kRoundingMs = kFramePeriodMs / 2;

int32_t Period(bool fast) { return fast ? kFramePeriodMs / 2 : kFramePeriodMs; }

// Steps 6.1 to 6.6: ticks from the lateness ring.
int TicksFromLateness(int32_t lateness, int32_t period) {
  FramePacer& p = g_pacer;
  int ticks = 1;
  p.lateness[static_cast<size_t>(p.ringIndex)] = lateness;
  const int32_t sum = std::accumulate(p.lateness.begin(), p.lateness.end(), 0);
  p.ringSum = sum;
  if (sum >= period) {
    p.lateness.fill(0);
    // With a period of 16 and a sum of 40, whole is (40 + 8) / 16 = 3, so 4 ticks run and 40 - 48
    // = -8 stays in the ring as time paid in advance.
    const int32_t whole = (sum + kRoundingMs) / period;
    ticks = whole + 1;
    p.lateness[static_cast<size_t>(p.ringIndex)] = sum - whole * period;
  } else if (sum <= -period) {
    // Enough was paid in advance that this frame runs no tick; it is still composed.
    ticks = 0;
  }
  p.ringIndex = (p.ringIndex + 1) % 8;
  return ticks;
}

}  // namespace

FramePacer& Pacer() { return g_pacer; }

bool FastModeActive() {
  const bool asked = FastModeFlag() != 0 || (ScriptRun().runModeFlags & kRunModeSkip) != 0;
  return asked && GetRegister(kRegisterFastModeVeto) == 0;
}

int PaceFrame(int32_t now, int32_t* sleepMs) {
  FramePacer& p = g_pacer;
  const bool fast = FastModeActive();
  const int32_t period = Period(fast);
  const int cap = fast ? p.skipCap * 4 : p.skipCap;
  WaitVerticalBlank() = fast ? 0 : 1;
  const int32_t d = now - p.lastFrameTime;
  if (d < period) {
    // One millisecond short of the due time: 5 ms into a 16 ms period gives 10.
    if (sleepMs) *sleepMs = period - d - 1;
    return -1;
  }
  if (sleepMs) *sleepMs = 0;
  p.lastFrameTime = now;
  int ticks = TicksFromLateness(d - period, period);
  // The ring was already settled for the uncapped count, so ticks cut here are dropped, not owed
  // to a later frame.
  if (ticks > cap) ticks = cap;
  // Catching up cannot help when logic is the slow part.
  if (p.lastTicks > 0 && p.lastLogicMs / p.lastTicks > p.lastRenderMs) ticks = 1;
  return ticks;
}

int PassIdleFrames(int32_t now) {
  FramePacer& p = g_pacer;
  const int32_t period = Period(FastModeActive());
  const int32_t d = now - p.lastFrameTime;
  if (d <= period) return 0;
  // The - 1 leaves a frame due exactly now to PaceFrame: 48 ms at a period of 16 gives 47 / 16 = 2
  // frames, and the 16 ms left over make the third due.
  const int frames = (d - 1) / period;
  for (int i = 0; i < std::min(frames, 8); ++i) p.lateness[static_cast<size_t>((p.ringIndex + i) % 8)] = 0;
  p.ringIndex = (p.ringIndex + frames) % 8;
  p.ringSum = std::accumulate(p.lateness.begin(), p.lateness.end(), 0);
  p.lastFrameTime += frames * period;
  // As a frame of one quiet tick leaves them.
  p.lastTicks = 1;
  p.lastLogicMs = 0;
  p.lastRenderMs = 0;
  return frames;
}

int32_t NextFrameDue() { return g_pacer.lastFrameTime + Period(FastModeActive()); }

// Unlike ResetFramePacer, keeps skipCap and the last-frame figures.
void SkipReset() {
  FramePacer& p = g_pacer;
  p.lastFrameTime = static_cast<int32_t>(platform::NowMs());
  p.lateness.fill(0);
  p.ringSum = 0;
  p.ringIndex = 0;
}

void ResetFramePacer() { g_pacer = FramePacer{}; }

}  // namespace emaki
