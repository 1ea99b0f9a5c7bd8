// Every module of the engine back to its state at load: what a start begins
// from, so that a second start in one process (a test, a fuzz run) sees
// nothing of the first. The platform layer (window, events, clock) is not
// part of it.
#pragma once

namespace emaki {

void ResetEngine();

}  // namespace emaki
