// Control windows: none yet, so there is none to update (shell/pending_services.h).
#pragma once

namespace emaki {

void UpdateControlWindows();

}  // namespace emaki
