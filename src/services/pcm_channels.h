// The 32 PCM channels of the sound commands. Still to be built; until then
// a sound cannot be loaded into a channel.
#pragma once

#include <string_view>

namespace emaki {

// Loads a sound into a channel without starting it; 1 on success.
int LoadPcm(std::string_view name, int channel);

}  // namespace emaki
