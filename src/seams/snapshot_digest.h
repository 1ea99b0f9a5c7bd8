// The state digest's lines for the page snapshot the last page start
// recorded: what a save carries and what a restore rebuilds from.
#pragma once

namespace emaki {

// One function per block of the image, each reading its block through the
// record its owner reads it as.
void WritePageImage();

}  // namespace emaki
