// Loose folders looked up without regard to letter case, from a kept
// listing of each folder that is read again when the folder changes, so a
// resolver trying a dozen names does not read the folder a dozen times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emaki {

// The entry of `dir` named `name` without regard to ASCII case, the exact
// name first; none when the folder has no such entry or cannot be read.
std::optional<std::string> FindFolderEntry(const std::string& dir, const std::string& name);

// Whether the file at the host path `path` is listed in its folder, by its
// exact name: an open of a name that is not there need not be tried.
bool FolderListsEntry(const std::string& path);

class ConsultedFolders;

// While one lives on a thread, each folder's change time is looked at only
// once: the names one resolution tries all meet the same folders.
class FolderListingPass {
 public:
  FolderListingPass();
  ~FolderListingPass();
  FolderListingPass(const FolderListingPass&) = delete;
  FolderListingPass& operator=(const FolderListingPass&) = delete;

  // From here on the folders this thread's lookups consult are noted into
  // `notes` (until the pass ends or Unnote).
  void Note(ConsultedFolders* notes);
  void Unnote();

 private:
  ConsultedFolders* previousNotes_ = nullptr;
  bool noting_ = false;
};

// The folders the lookups of one pass consulted, each with the stamp its
// listing had: while every one still has it, the same lookups give the same
// answers, so a result worked out from them may be kept.
class ConsultedFolders {
 public:
  struct Folder {
    std::string dir;
    int64_t device = 0;
    int64_t inode = 0;
    int64_t changedNs = 0;
    int64_t modifiedNs = 0;
  };
  // False when some lookup could not be answered from a settled listing
  // (a folder that may not be listed, or one changed moments ago).
  bool Keepable() const { return keepable_; }
  // Whether every folder is as it was, looked at as the current pass does.
  bool Unchanged() const;

 private:
  friend class FolderListingPass;
  friend struct FolderNotes;
  std::vector<Folder> folders_;
  bool keepable_ = true;
};

// While a pass notes: the folder holding the host path `path` counts as
// consulted (a pack file opened by its path), or nothing may be kept (a
// lookup that said something in the log must say it again).
void NoteFolderOf(const std::string& path);
void SpoilConsultedFolders();

// Every kept listing dropped (tests).
void ForgetFolderListings();

}  // namespace emaki
