#include "sim/motion_runner.h"

namespace emaki {

int AutoDBRunFrame(int /*ignored*/, int /*slot*/) { return 1; }

}  // namespace emaki
