// Services of the subsystems above the shell that are still to be built.
// Each lives in its owner's folder with the least behaviour the shell may
// rely on; this is the one list of them:
//   services/system_voice   system voices (none registered, nothing plays)
//   services/choice_marks   the history hooks (no history: no choice recorded, colours stay)
//   ui/popup_menus          popup menus (none defined or open; the queue only collects)
//   ui/control_windows      control windows (none)
//   sim/motion_runner       the motion runner (no active slot)
//   here, for the scene     chips, below
#pragma once

namespace emaki {

void StepChips();

}  // namespace emaki
