// Run-mode words the page services own. Still to be built: the page
// snapshot that restores FastModeFlag; until then it stays as set.
#pragma once

namespace emaki {

// Nonzero asks the frame pacer for fast mode.
int& FastModeFlag();

}  // namespace emaki

#include <cstdint>

namespace emaki {

// Operation 1 ors the bits in, 2 clears them, any other sets the word; auto
// mode brings its running and key-release bits, skip mode its skipping bits.
void SetRunModeFlags(uint32_t bits, int operation);

}  // namespace emaki
