// Services of the subsystems above the shell that are still to be built.
// Each lives in its owner's folder with the least behaviour the shell may
// rely on; this is the one list of them:
//   services/global_save    the global save file (flags and values are in memory only)
//   services/system_voice   system voices (none registered, nothing plays)
//   services/rewind_store   snapshot thumbnail and rewind ring (no snapshot)
//   services/pcm_channels   LoadPcm (nothing loads)
//   services/cursor         custom cursor files (the arrow stays; warping works)
//   services/run_modes      FastModeFlag restored by the page snapshot
//   ui/popup_menus          popup menus (none defined or open; the queue only collects)
//   ui/control_windows      control windows (none)
//   sim/motion_runner       the motion runner (no active slot)
//   here, for the scene     composition, chips and the particle camera, below,
//                           until the scene's own entry points land
#pragma once

#include "display/surface/surface_table.h"

namespace emaki {

// What one composition did, for the present that follows.
struct FrameComposition {
  int normal = 0;   // normal layers drawn: present the whole page
  int overlay = 0;  // overlay layers drawn
  int cursor = 0;   // cursor layer drawn
  const Rect* dirtyRects = nullptr;
  int dirtyCount = 0;
  // The cursor pass asked for a full redraw of the next frame.
  int keepFullRedraw = 0;
};

// The back page is composed as it stands: the whole page is presented.
FrameComposition ComposeFrame();
void StepChips();
void SetViewSize(float halfSize);
void SetCamera(const float target[3], float distance, const float angles[3]);

}  // namespace emaki
