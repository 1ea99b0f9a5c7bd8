// The motion runner of the standing characters. No slot is active yet, so
// a tick has nothing to advance (shell/pending_services.h).
#pragma once

namespace emaki {

// Slot -1 advances all 20; 1.
int AutoDBRunFrame(int ignored, int slot);

}  // namespace emaki
