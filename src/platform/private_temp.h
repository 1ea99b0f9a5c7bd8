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

// A new directory as above named namePrefix + this process's id + "-" and
// six letters, so that a later start can tell whether its owner lives.
std::string MakeOwnedTempDirectory(const std::string& namePrefix);
// Removes the directories MakeOwnedTempDirectory made with this prefix whose
// process is gone (killed before it could clean up), with the files in
// them: only real directories of this user, never through a symbolic link,
// never one whose process still runs or whose name is not of that form.
// The number removed.
int RemoveAbandonedTempDirectories(const std::string& namePrefix);

enum class ExclusiveWrite { kWritten, kExists, kFailed };
// Creates `hostPath` (mode 0600) only when nothing is there, writes `data`
// whole and closes it; a file left half written is removed again.
ExclusiveWrite WriteExclusiveFile(const std::string& hostPath, std::span<const uint8_t> data);

bool RemoveHostFile(const std::string& hostPath);
// Only an empty directory goes.
bool RemoveHostDirectory(const std::string& hostPath);

}  // namespace emaki::platform
