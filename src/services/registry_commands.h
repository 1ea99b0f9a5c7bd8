// The script rows of the file registry, the page table and the global flags
// and values, bound together at start-up.
#pragma once

namespace emaki {

void BindRegistryCommands();

}  // namespace emaki
