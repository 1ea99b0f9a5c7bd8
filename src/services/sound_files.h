// Finding a sound's file: the formats a sound class's level allows, best
// first. Shared by the PCM channels and the music, below both.
#pragma once

#include <string>
#include <string_view>

#include "services/sound_config.h"

namespace emaki {

// The found format level (1 to 4) and its path, or 0. A bare name is looked
// for in "Sound\" first; a name without a file is logged under the class's
// category.
int FindSoundFile(std::string_view name, int level, SoundClass soundClass, std::string* outPath);

}  // namespace emaki
