// Facts about the running process that the shell and the file layer need.
#pragma once

#include <string>

namespace emaki::platform {

// The directory holding the executable, as a host (UTF-8) path without a
// trailing separator; empty when it cannot be found.
std::string ExecutableDirectory();

}  // namespace emaki::platform
