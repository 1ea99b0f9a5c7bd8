// One copy of the game at a time: an advisory lock on a per-user file named
// after the window class.
#pragma once

#include <string>

namespace emaki {

// In XDG_RUNTIME_DIR, else the temporary directory (with the user id).
std::string DefaultInstanceLockPath();
// False when another copy holds the lock (or the file cannot be opened
// safely). The lock lasts until ReleaseSingleInstance or process end.
bool AcquireSingleInstance(const std::string& lockPath);
void ReleaseSingleInstance();

}  // namespace emaki
