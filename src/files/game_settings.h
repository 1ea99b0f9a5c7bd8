// The fixed settings of the one game this build carries. Packs and saves
// written with one set of these values are readable only with the same set.
#pragma once

#include <cstdint>

namespace emaki {

// Prefix of the pack and save file names and of the save magics.
inline constexpr char kGamePrefix[] = "KZ7V";

// Built-in application title "ソラミナ２　体験版" in Shift-JIS.
inline constexpr char kBuiltInTitle[] =
    "\x83\x5C\x83\x89\x83\x7E\x83\x69\x82\x51\x81\x40\x91\xCC\x8C\xB1\x94\xC5";

}  // namespace emaki
