// The script commands that read and change the application info values.
#pragma once

namespace emaki {

void BindAppInfoCommands();

}  // namespace emaki
