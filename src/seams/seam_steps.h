// The two moments every test seam acts at, in one order: a page start and
// a tick. Each seam does nothing unless its setting asked for it.
#pragma once

#include <cstdint>

namespace emaki {

// A page start (IPageStart recorded its snapshot): counted; the scripted
// input goes to its actions, the digest writes a record, and a beside
// action due at it is armed.
void NotePageStartForSeams();
// Once a tick before the scripts run: counted, bounded by the tick limit;
// the scripted input due is queued and a beside action due is carried out.
void StepSeams();
// A beside action, player's actions or a tick bound wait for a tick to come:
// every tick must run.
bool TickBoundWorkOn();
// Ticks that passed without running (the loop slept on a page that could
// not change): counted as StepSeams counts a tick.
void CountPassedTicks(int64_t ticks);
// Every seam forgotten (tests and a second play in one process).
void ResetSeams();

}  // namespace emaki
