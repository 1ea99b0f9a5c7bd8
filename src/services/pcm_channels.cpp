#include "services/pcm_channels.h"

namespace emaki {

int LoadPcm(std::string_view /*name*/, int /*channel*/) { return 0; }

}  // namespace emaki
