// Start-up binding of every scene command into the command table, and the
// reset of the state those commands keep.
#pragma once

namespace emaki {

// The object, surface, screen and effect data commands; after ResetCommandHandlers.
void BindSceneCommands();
// Surface names, cell list, screen clip and effect data slots back to their
// start.
void ResetSceneCommands();

// One object drawn onto a surface the way the composition draws it (the
// text boxes' drawObject).
void DrawObjectOntoSurface(int destSurface, int objectIndex);

}  // namespace emaki
