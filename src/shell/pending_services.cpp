#include "shell/pending_services.h"

namespace emaki {

FrameComposition ComposeFrame() {
  FrameComposition composition;
  composition.normal = 1;
  return composition;
}

void StepChips() {}

void SetViewSize(float /*halfSize*/) {}

void SetCamera(const float* /*target*/, float /*distance*/, const float* /*angles*/) {}

}  // namespace emaki
