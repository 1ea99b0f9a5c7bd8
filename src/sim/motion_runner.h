// The motion runner of the standing characters. Still to be built; until
// then no slot is active, so a tick has nothing to advance.
#pragma once

namespace emaki {

// Slot -1 advances all 20; 1.
int AutoDBRunFrame(int ignored, int slot);

}  // namespace emaki
