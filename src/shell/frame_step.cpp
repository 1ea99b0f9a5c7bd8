#include "shell/frame_step.h"

#include "display/display.h"
#include "display/picture_loader.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "scene/chips.h"
#include "scene/compose_frame.h"
#include "scene/cursor_layer.h"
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
  return true;
}

}  // namespace

FrameStepState& FrameStep() { return g_step; }

int StepFrame(int ticks) {
  FrameTimer timer;
  timer.ElapsedTime(0.001);
  const int32_t t0 = timer.Now();
  PrepareInputFrame();

  FrameTickCount() = ticks;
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
    RecoverDisplay();
    platform::KeepSoundDevice();
    // Queued pictures the loader has finished come in before the scripts
    // look (and later in the tick when a command reads their slot).
    HandOverLoadedPictures();
    HandOverDecodedPcm();
    StepSeams();
    if (!RunTickServices()) return 1;
    ++ticksRun;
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
  ComposeFrame();
  const int32_t renderMs = timer.Now() - t0 - logicMs;

  FramePacer& pacer = Pacer();
  pacer.lastTicks = ticksRun;
  pacer.lastLogicMs = logicMs;
  pacer.lastRenderMs = renderMs;
  return 0;
}

void PresentRect(const Rect* rect) { PresentFrame(PageIndex(), rect, 1); }

void ResetFrameStep() { g_step = FrameStepState{}; }

}  // namespace emaki
