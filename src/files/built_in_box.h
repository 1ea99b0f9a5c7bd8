// The program's own error boxes (a missing label, a broken call stack, a
// page out of range): OK only, captioned as the game's window is.
#pragma once

#include <string_view>

namespace emaki {

void ShowBuiltInBox(std::string_view text);

}  // namespace emaki
