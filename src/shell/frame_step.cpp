#include "shell/frame_step.h"

#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "display/display.h"
#include "display/picture_loader.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "movie/movie_slots.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/quit_signal.h"
#include "platform/sound_device.h"
#include "scene/chips.h"
#include "scene/compose_frame.h"
#include "scene/cursor_layer.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "seams/seam_steps.h"
#include "services/cursor.h"
#include "services/pcm_channels.h"
#include "shell/frame_pacer.h"
#include "shell/frame_timer.h"
#include "shell/mode_switch.h"
#include "shell/pending_services.h"
#include "shell/shell_state.h"
#include "shell/window_proc.h"
#include "sim/motion_runner.h"
#include "ui/control_windows.h"
#include "ui/popup_menus.h"

namespace emaki {

namespace {

FrameStepState g_step;

// Of the last frame, for FrameLeftPageIdle; and the tick counts.
struct LastFrame {
  bool tickRanAll = false;  // its last tick ran every per-tick service
  PresentKind present = PresentKind::kNothing;
};
LastFrame g_last;
int64_t g_ticksRun = 0;
int64_t g_ticksPassed = 0;

void ClearTickButtons() { ResetInputState(true, true, false, false); }

void StartCatchUpIfAsked() {
  FrameStepState& s = g_step;
  const int active = Shell().appActive;
  if ((active && !s.wasActive) || s.catchUpRequest) {
    s.catchUpRequest = 0;
    s.catchUpCounter = kCatchUpTicks;
  }
}

void RecoverDisplay() {
  if (!DisplayLost()) return;
  RecreateDisplay();
  FullRedrawRequest() = 1;
  DisplayLost() = 0;
  ClearTickButtons();
}

// False when the program ends.
bool RunTickServices() {
  // A modal popup holds the tick, and takes the keys of a field it stands over.
  const bool modal = (RunPopupMenus() & 1) != 0;
  SetModalMenuOpen(modal);
  if (modal) return true;
  if (RunScriptsFrame() != 0) {
    Shell().appClosing = 1;
    DestroyMainWindow();
    return false;
  }
  UpdateControlWindows();
  StepChips();
  AutoDBRunFrame(1, -1);
  g_last.tickRanAll = true;
  return true;
}

// The engine's own words that would make the next tick or frame differ.
bool ShellQuiet() {
  const ShellState& shell = Shell();
  const FrameStepState& s = g_step;
  if (!shell.appRunning || shell.appClosing || shell.modeSwitching || shell.quitPosted) return false;
  if (s.catchUpCounter > 0 || s.catchUpRequest || s.wasActive != shell.appActive) return false;
  if (GetRegister(kRegisterQuitRequest) == 1 || EndTicksEarly() || DisplayLost()) return false;
  return !TickBoundWorkOn() && !platform::QuitAsked();
}

// The last composition drew nothing and the next one has nothing to draw:
// no overlay (a save-under layer may restore itself), no software cursor
// (drawn again every frame), no redraw asked.
bool SceneQuiet() {
  return g_last.present == PresentKind::kNothing && FullRedrawRequest() == 0 && NoDrawFlag() == 0 &&
         DrawList().overlayCount == 0 && CursorDrawnFlag() == 0 && MovieAnyActive() == 0;
}

bool InputStandsStill() {
  return InputQuiet() && !ImeInputPending() && !ImeInputActive() && !FieldEditing() && !platform::InputEventsQueued() &&
         !platform::PumpEveryTurn();
}

// Threads and players whose work the main thread hands over or whose end a
// script can read.
bool SoundAndLoadersQuiet() {
  return PictureLoaderIdle() && PendingPcmDecodes() == 0 && !platform::SoundDeviceNeedsTicks() && !AnySoundCanEnd() &&
         !AnyStreamCanEnd();
}

}  // namespace

FrameStepState& FrameStep() { return g_step; }

int StepFrame(int ticks) {
  FrameTimer timer;
  timer.ElapsedTime(0.001);
  const int32_t t0 = timer.Now();
  PrepareInputFrame();

  FrameTickCount() = ticks;
  g_last.tickRanAll = false;
  int ticksLeft = ticks;
  int ticksRun = 0;
  while (ticksLeft > 0) {
    --ticksLeft;
    if (GetRegister(kRegisterQuitRequest) == 1) {
      // A game's own count that reached 1 there ends it too: say which.
      if (const std::string line = UnmeantEndLine(); !line.empty()) platform::LogErrorText(line);
      Shell().appClosing = 1;
      DestroyMainWindow();
      return 1;
    }
    if (!Shell().appRunning) return 1;
    UpdateInput();
    HandleSystemKeys();
    StartCatchUpIfAsked();
    if (g_step.catchUpCounter > 0) {
      ClearTickButtons();
      --g_step.catchUpCounter;
      ticksLeft = 1;
    }
    g_step.wasActive = Shell().appActive;
    g_last.tickRanAll = false;
    RecoverDisplay();
    platform::KeepSoundDevice();
    // Queued pictures the loader has finished come in before the scripts
    // look (and later in the tick when a command reads their slot).
    HandOverLoadedPictures();
    HandOverDecodedPcm();
    StepSeams();
    if (!RunTickServices()) return 1;
    ++ticksRun;
    ++g_ticksRun;
    FramePresentedFlag() = 0;
    if (EndTicksEarly()) {
      EndTicksEarly() = 0;
      break;
    }
    // The answer to a close that held a script running without waiting is
    // drawn at once: the next tick may give the game back to that script.
    if (TakeQuitAnswered()) break;
  }

  const int32_t logicMs = timer.Now() - t0;
  if (!Shell().appRunning) return 1;

  PageIndex() = 0;
  CursorInputs& cursor = CursorPassInputs();
  cursor.frameTickCount = ticks;
  cursor.cursorX = GetCursorPos().x;
  cursor.cursorY = GetCursorPos().y;
  FillCursorPassInputs();
  // Presents what changed, sets FramePresentedFlag and ends the redraw request.
  g_last.present = ComposeFrame();
  const int32_t renderMs = timer.Now() - t0 - logicMs;

  FramePacer& pacer = Pacer();
  pacer.lastTicks = ticksRun;
  pacer.lastLogicMs = logicMs;
  pacer.lastRenderMs = renderMs;
  return 0;
}

int64_t TicksRun() { return g_ticksRun; }
int64_t TicksPassed() { return g_ticksRun + g_ticksPassed; }

void PassIdleTicks(int ticks) {
  if (ticks <= 0) return;
  g_ticksPassed += ticks;
  CountPassedTicks(ticks);
}

bool FrameLeftPageIdle() {
  if (!g_last.tickRanAll || !ShellQuiet() || !SceneQuiet() || !InputStandsStill()) return false;
  if (!ScriptsWaitForInput() || !PopupMenusIdle() || !ControlWindowsIdle() || ChipLiveCount() != 0 ||
      !MotionRunnerIdle()) {
    return false;
  }
  return SoundAndLoadersQuiet();
}

void PresentRect(const Rect* rect) { PresentFrame(PageIndex(), rect, 1); }

void ResetFrameStep() {
  g_step = FrameStepState{};
  g_last = LastFrame{};
  g_ticksRun = 0;
  g_ticksPassed = 0;
}

}  // namespace emaki
