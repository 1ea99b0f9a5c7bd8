#include "shell/message_loop.h"

#include "display/picture_loader.h"
#include "platform/clock.h"
#include "platform/input_events.h"
#include "script/interpreter.h"
#include "seams/frame_clock.h"
#include "shell/frame_pacer.h"
#include "shell/frame_step.h"
#include "shell/frame_timer.h"
#include "shell/shell_state.h"
#include "shell/window_proc.h"

namespace emaki {

namespace {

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

}  // namespace

bool RunLoopTurn() {
  if (!HandleOneMessage()) return false;
  if (FrameClockOn()) return RunFrameClockTurn();
  const int ticks = PaceFrame(LoopTimer().Now(), nullptr);
  if (ticks < 0) {
    // A waiting message is handled at once; otherwise nothing can happen
    // before the frame is due (input is sampled by the ticks), so sleep to
    // that moment rather than poll for it.
    if (PostedMessageCount() == 0) platform::SleepUntilMs(static_cast<uint32_t>(NextFrameDue()));
    return true;
  }
  StepFrame(ticks);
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
