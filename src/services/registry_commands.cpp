/*
 * Registers the script commands of three services by running each one's own bind function.
 */
#include "services/registry_commands.h"

#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/page_table.h"

namespace emaki {

void BindRegistryCommands() {
  BindFileRegistryCommands();
  BindPageTableCommands();
  BindGlobalSaveCommands();
}

}  // namespace emaki
