// Numbers in the seams' own settings: decimal, or hexadecimal after "0x".
#pragma once

#include <cstdint>
#include <string_view>

namespace emaki {

// False unless the whole text is the number.
bool ParseSeamInt(std::string_view text, int64_t* out);

}  // namespace emaki
