// Loose folders looked up without regard to letter case, from a kept
// listing of each folder that is read again when the folder changes, so a
// resolver trying a dozen names does not read the folder a dozen times.
#pragma once

#include <optional>
#include <string>

namespace emaki {

// The entry of `dir` named `name` without regard to ASCII case, the exact
// name first; none when the folder has no such entry or cannot be read.
std::optional<std::string> FindFolderEntry(const std::string& dir, const std::string& name);

// Whether the file at the host path `path` is listed in its folder, by its
// exact name: an open of a name that is not there need not be tried.
bool FolderListsEntry(const std::string& path);

// While one lives on a thread, each folder's change time is looked at only
// once: the names one resolution tries all meet the same folders.
class FolderListingPass {
 public:
  FolderListingPass();
  ~FolderListingPass();
  FolderListingPass(const FolderListingPass&) = delete;
  FolderListingPass& operator=(const FolderListingPass&) = delete;
};

// Every kept listing dropped (tests).
void ForgetFolderListings();

}  // namespace emaki
