// The mouse cursor: the cursor file that the system draws instead of the
// software cursor, the choice of what the system draws now (the arrow over
// the window frame, the cursor file's cursor, or nothing), and warps of the
// pointer. State is process-wide and zero at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emaki {

// CursorFileName keeps at most this many bytes (and its zero).
inline constexpr size_t kCursorFileNameSize = 32;

// Looks the name up as a loose file (with "ANI", "CUR", "OVL" under global
// flag 11, else "OVL") and makes it the system cursor. Empty removes it.
void LoadCursorFile(std::string_view name);
// The path of the cursor file loaded last, "_arrow_", or empty.
const std::string& CursorFileName();
// The platform's cursor handle; 0 none.
int32_t CursorFileHandle();
// Mouse kind and forcing (the page snapshot keeps them with the name).
int32_t& CursorShownFlag();
int32_t& CursorForcedFlag();

// Chooses what the system draws now; without force only on a change.
void UpdateCursor(int force);
// Moves the pointer to a client position and updates CursorPos; 1.
int WarpCursor(int x, int y);
// Handle none, name empty, kind and forcing 0, nothing drawn by the system
// and no window cursor.
void MouseReset();
// The close sequence forgets the cursor file's handle.
void ForgetCursorHandle();

// The cursor words the software cursor pass reads, from here and from the
// message windows' hide words; before each composition.
void FillCursorPassInputs();

// Everything back to zero, for tests.
void ResetCursor();

}  // namespace emaki
