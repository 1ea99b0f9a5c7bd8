// The mouse cursor of the cursor commands. Still to be built: custom cursor
// files and the choice between arrow, custom and none; until then the
// system arrow stays and only the position is handled.
#pragma once

#include <string>
#include <string_view>

namespace emaki {

// Empty name removes the custom cursor.
void LoadCursorFile(std::string_view name);
const std::string& CursorFileName();
void UpdateCursor(int force);
// Moves the cursor to a client position and updates CursorPos.
void WarpCursor(int x, int y);
// The close sequence forgets the custom cursor's handle.
void ForgetCursorHandle();
void ResetCursor();

}  // namespace emaki
