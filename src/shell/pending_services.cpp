#include "shell/pending_services.h"

namespace emaki {

void StepChips() {}

}  // namespace emaki
