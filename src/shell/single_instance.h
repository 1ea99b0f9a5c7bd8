// One copy of a game at a time: an advisory lock on a per-user file named
// after the window class and the game folder, so that two different games
// (a loose and a packed build side by side) run at once.
#pragma once

#include <string>

namespace emaki {

// In XDG_RUNTIME_DIR, else the temporary directory (with the user id); the
// name carries a hash of the game folder's real path, so every spelling of
// one folder (a link, "..", a trailing '/') finds the same lock.
std::string DefaultInstanceLockPath(const std::string& gameFolder);
// False when another copy holds the lock (or the file cannot be opened
// safely). The lock lasts until ReleaseSingleInstance or process end.
bool AcquireSingleInstance(const std::string& lockPath);
void ReleaseSingleInstance();

}  // namespace emaki
