// Waits, branches, blocks and loops, and the small timing and file commands
// beside them.
#pragma once

#include <cstdint>

namespace emaki {

// Shared by every script: the value of the last Switch.
int32_t SwitchValue();

void BindFlowHandlers();
void ResetFlowState();

}  // namespace emaki
