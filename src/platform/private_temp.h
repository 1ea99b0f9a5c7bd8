// Temporary files no other user can read, replace or redirect: a directory
// of our own made with mkdtemp, and files in it created exclusively, never
// through a symbolic link, readable by the owner only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace emaki::platform {

// A new directory (mode 0700) under $TMPDIR or /tmp; "" on failure.
std::string MakePrivateTempDirectory(const std::string& namePrefix);

enum class ExclusiveWrite { kWritten, kExists, kFailed };
// Creates `hostPath` (mode 0600) only when nothing is there, writes `data`
// whole and closes it; a file left half written is removed again.
ExclusiveWrite WriteExclusiveFile(const std::string& hostPath, std::span<const uint8_t> data);

bool RemoveHostFile(const std::string& hostPath);
// Only an empty directory goes.
bool RemoveHostDirectory(const std::string& hostPath);

}  // namespace emaki::platform
