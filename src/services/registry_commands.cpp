#include "services/registry_commands.h"

#include "services/file_registry.h"
#include "services/global_save.h"

namespace emaki {

void BindRegistryCommands() {
  BindFileRegistryCommands();
  BindGlobalSaveCommands();
}

}  // namespace emaki
