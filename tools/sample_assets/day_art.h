// The pictures of the sample's simulation day: the town map, its place
// regions, the category icons with their mask, and the place markers.
#pragma once

#include <filesystem>

namespace sample_assets {

// Writes them into `dir`; false when a file could not be written.
bool WriteDayArt(const std::filesystem::path& dir);

}  // namespace sample_assets
