// The register commands: set, copy, fill, format, cut, measure, load and
// combine register contents. None tests the replay gate.
#pragma once

#include <cstdint>
#include <string>

namespace emaki {

// The text RegSetNum stores; empty (and nothing stored) for a radix outside 2 to 36.
std::string FormatRegisterNumber(int32_t mode, int32_t width, int32_t radix, int32_t isSigned, int32_t value);

void BindRegisterHandlers();

}  // namespace emaki
