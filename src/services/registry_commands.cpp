#include "services/registry_commands.h"

#include "services/global_save.h"

namespace emaki {

void BindRegistryCommands() { BindGlobalSaveCommands(); }

}  // namespace emaki
