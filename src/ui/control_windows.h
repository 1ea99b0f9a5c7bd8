// Control windows. Still to be built; until then there is none to update.
#pragma once

namespace emaki {

void UpdateControlWindows();

}  // namespace emaki
