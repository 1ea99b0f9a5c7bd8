#include "ui/control_windows.h"

namespace emaki {

void UpdateControlWindows() {}

}  // namespace emaki
