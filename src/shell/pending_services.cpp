#include "shell/pending_services.h"

namespace emaki {

void StepChips() {}

void SetViewSize(float /*halfSize*/) {}

void SetCamera(const float* /*target*/, float /*distance*/, const float* /*angles*/) {}

}  // namespace emaki
