/*
 * Owns the shell's shared state, which callers change directly through the returned references.
 */
#include "shell/shell_state.h"

#include "shell/frame_step.h"

namespace emaki {

namespace {

ShellState g_shell;
int g_endTicksEarly = 0;
int g_frameTickCount = 0;

}  // namespace

ShellState& Shell() { return g_shell; }
int& EndTicksEarly() { return g_endTicksEarly; }
int& FrameTickCount() { return g_frameTickCount; }

void ResetShellState() {
  // Brings back the member defaults, so closeSequencePending becomes 1, not 0.
  g_shell = ShellState{};
  g_endTicksEarly = 0;
  g_frameTickCount = 0;
  ResetFrameStep();
}

}  // namespace emaki
