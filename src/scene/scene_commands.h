// Start-up binding of every scene command into the command table, and the
// reset of the state those commands keep.
#pragma once

namespace emaki {

// The object, surface and screen commands; after ResetCommandHandlers.
void BindSceneCommands();
// Surface names, cell list and screen clip back to their start.
void ResetSceneCommands();

}  // namespace emaki
