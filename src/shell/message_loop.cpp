#include "shell/message_loop.h"

#include <algorithm>

#include "display/picture_loader.h"
#include "platform/clock.h"
#include "platform/input_events.h"
#include "platform/sound_device.h"
#include "platform/system_cursor.h"
#include "script/interpreter.h"
#include "seams/frame_clock.h"
#include "shell/frame_pacer.h"
#include "shell/frame_step.h"
#include "shell/frame_timer.h"
#include "shell/shell_state.h"
#include "shell/window_proc.h"

namespace emaki {

namespace {

struct IdleWait {
  bool allowed = true;
  bool on = false;
  uint64_t eventsTaken = 0;  // the pumps' count when the sleep began
};
IdleWait g_idle;

// The process-wide timer the loop reads the time from.
FrameTimer& LoopTimer() {
  static FrameTimer timer;
  return timer;
}

}  // namespace

bool HandleOneMessage() {
  if (PostedMessageCount() == 0) platform::PumpPlatformEvents();
  WindowEvent event;
  if (TakeWindowMessage(&event)) {
    GameWindowProc(event);
    return true;
  }
  // The quit message comes after every other queued message.
  return !Shell().quitPosted;
}

namespace {

// A frame of the frame clock, once no message waits.
bool RunFrameClockTurn() {
  if (PostedMessageCount() != 0) return true;
  const int ticks = PaceFrame(NextFrameDue(), nullptr);
  // What a disk of no delay would have handed over by this frame.
  WaitForLoaderIdle();
  StepFrame(ticks);
  return true;
}

// Anything the game would answer came since the sleep began.
bool SomethingCame() {
  return PostedMessageCount() != 0 || platform::InputEventsQueued() ||
         platform::PlatformEventsTaken() != g_idle.eventsTaken || platform::SoundDeviceNeedsTicks();
}

// One turn of the sleep on an idle page; false when it ends, the frames
// slept through counted as run.
bool SleepIdle() {
  const int32_t now = LoopTimer().Now();
  if (g_idle.allowed && !SomethingCame()) {
    const uint32_t pointer = platform::PointerAnimationDueMs(static_cast<uint32_t>(now));
    platform::WaitForPlatformEvents(static_cast<uint32_t>(now) + std::min(kIdleWakeMs, pointer));
    return true;
  }
  g_idle.on = false;
  PassIdleTicks(PassIdleFrames(now));
  return false;
}

}  // namespace

void AllowIdleSleep(bool on) { g_idle.allowed = on; }
bool LoopIdle() { return g_idle.on; }
void ResetIdleWait() {
  g_idle.on = false;
  g_idle.eventsTaken = 0;
}

bool RunLoopTurn() {
  if (!HandleOneMessage()) return false;
  if (FrameClockOn()) return RunFrameClockTurn();
  if (g_idle.on && SleepIdle()) return true;
  const int ticks = PaceFrame(LoopTimer().Now(), nullptr);
  if (ticks < 0) {
    // A waiting message is handled at once; otherwise nothing can happen
    // before the frame is due (input is sampled by the ticks), so sleep to
    // that moment rather than poll for it.
    if (PostedMessageCount() == 0) platform::SleepUntilMs(static_cast<uint32_t>(NextFrameDue()));
    return true;
  }
  StepFrame(ticks);
  if (g_idle.allowed && FrameLeftPageIdle()) {
    g_idle.on = true;
    g_idle.eventsTaken = platform::PlatformEventsTaken();
  }
  return true;
}

int RunMessageLoop() {
  Pacer().lastFrameTime = LoopTimer().Now();
  while (RunLoopTurn()) {
  }
  return LoopEndStatus();
}

int LoopEndStatus() { return ScriptsStoppedByFault() ? kStatusScriptFault : kStatusNormalEnd; }

}  // namespace emaki
