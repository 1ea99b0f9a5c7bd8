/*
 * Answers whether a host folder holds a name, and in which spelling, from directory listings kept
 * in memory. Lookups go through CurrentListing, which reads a folder again when its stamp has
 * moved or its listing has not settled; within a FolderListingPass, a folder the pass has already
 * checked is not even stat'ed again. A thread can also collect the stamps of the folders its
 * lookups relied on, and ConsultedFolders::Unchanged later tells whether they still hold. One
 * mutex guards the shared cache, while the pass and the notes belong to the thread.
 */
#include "files/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace emaki {
namespace {

// A folder changed this recently may change again within the same tick of
// the file system's clock without its time moving: such a listing is not
// trusted (read again at the next look) until it has aged.
constexpr int64_t kSettleNs = 2'000'000'000;

// Device and inode catch another folder put in place under the same path; the times catch entries
// added, removed or renamed.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t changedNs = 0;
  int64_t modifiedNs = 0;
  bool operator==(const Stamp&) const = default;
};

struct Listing {
  Stamp stamp;
  bool settled = false;
  // Pass numbers start at 1, so 0 matches no pass.
  uint64_t checkedPass = 0;
  std::unordered_set<std::string> names;
  // ASCII-lowered name -> the first entry in the folder's order with it.
  std::unordered_map<std::string, std::string> folded;
};

// Listing pointers from CurrentListing are good only while `lock` is held, since another thread
// may replace or erase the entry.
struct Cache {
  std::mutex lock;
  std::unordered_map<std::string, Listing> folders;
  uint64_t lastPass = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Keeps its old number after a pass ends, so it counts only while t_passDepth is above 0.
thread_local uint64_t t_pass = 0;
thread_local int t_passDepth = 0;
thread_local ConsultedFolders* t_notes = nullptr;

int64_t Ns(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool StampOf(const std::string& dir, Stamp* out) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *out = {st.st_dev, st.st_ino, Ns(st.st_ctim), Ns(st.st_mtim)};
  return true;
}

bool ReadListing(const std::string& dir, const Stamp& stamp, Listing* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  Listing listing;
  listing.stamp = stamp;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Must run before `name` is moved from below. With "A.png" read before "a.png", the key
    // "a.png" stays with "A.png".
    listing.folded.try_emplace(Folded(name), name);
    listing.names.insert(std::move(name));
  }
  closedir(d);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // A folder modified at 10.0 s and read at 11.5 s is unsettled; read at 12.5 s it is settled.
  listing.settled = Ns(now) - stamp.modifiedNs > kSettleNs;
  *out = std::move(listing);
  return true;
}

// The folder's listing, current as of this pass (or this call outside one).
const Listing* CurrentListing(Cache& cache, const std::string& dir) {
  auto it = cache.folders.find(dir);
  if (it != cache.folders.end() && t_passDepth > 0 && it->second.checkedPass == t_pass) return &it->second;
  // Stamped before reading, so a change during the read shows up as a different stamp at a later
  // check.
  Stamp stamp;
  if (!StampOf(dir, &stamp)) {
    if (it != cache.folders.end()) cache.folders.erase(it);
    return nullptr;
  }
  if (it == cache.folders.end() || !it->second.settled || !(it->second.stamp == stamp)) {
    Listing fresh;
    if (!ReadListing(dir, stamp, &fresh)) return nullptr;
    it = cache.folders.insert_or_assign(dir, std::move(fresh)).first;
  }
  it->second.checkedPass = t_passDepth > 0 ? t_pass : 0;
  return &it->second;
}

}  // namespace

// Writes the notes of the lookups on this thread.
struct FolderNotes {
  // A missing or unsettled listing has no stamp that could prove the folder unchanged later, so
  // the notes as a whole stop being keepable.
  static void Consulted(const std::string& dir, const Listing* listing) {
    ConsultedFolders* notes = t_notes;
    if (!notes) return;
    if (!listing || !listing->settled) {
      notes->keepable_ = false;
      return;
    }
    // The first stamp of a folder stays, so a change between two lookups makes Unchanged fail.
    for (const ConsultedFolders::Folder& f : notes->folders_) {
      if (f.dir == dir) return;
    }
    const Stamp& s = listing->stamp;
    notes->folders_.push_back(
        {dir, static_cast<int64_t>(s.device), static_cast<int64_t>(s.inode), s.changedNs, s.modifiedNs});
  }
  static void Spoil(ConsultedFolders& notes) { notes.keepable_ = false; }
  static bool Same(const ConsultedFolders::Folder& f, const Stamp& s) {
    return f.device == static_cast<int64_t>(s.device) && f.inode == static_cast<int64_t>(s.inode) &&
           f.changedNs == s.changedNs && f.modifiedNs == s.modifiedNs;
  }
};

bool ConsultedFolders::Unchanged() const {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  for (const Folder& f : folders_) {
    const Listing* listing = CurrentListing(cache, f.dir);
    if (!listing || !listing->settled || !FolderNotes::Same(f, listing->stamp)) return false;
  }
  return true;
}

void NoteFolderOf(const std::string& path) {
  if (!t_notes) return;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  // For "/a.png" the folder is the root itself, not an empty string.
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  FolderNotes::Consulted(dir, CurrentListing(cache, dir));
}

void SpoilConsultedFolders() {
  if (t_notes) FolderNotes::Spoil(*t_notes);
}

void FolderListingPass::Note(ConsultedFolders* notes) {
  // Saved only at the first call, so a second Note does not lose the outer notes that Unnote puts
  // back.
  if (!noting_) previousNotes_ = t_notes;
  noting_ = true;
  t_notes = notes;
}

void FolderListingPass::Unnote() {
  if (!noting_) return;
  t_notes = previousNotes_;
  previousNotes_ = nullptr;
  noting_ = false;
}

std::optional<std::string> FindFolderEntry(const std::string& dir, const std::string& name) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  const Listing* listing = CurrentListing(cache, dir);
  FolderNotes::Consulted(dir, listing);
  if (!listing) {
    // A folder that may be entered but not listed still opens exact names.
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0) return name;
    return std::nullopt;
  }
  // An exact match wins over a folded one: with both "a.png" and "A.png" present, each is found as
  // itself.
  if (listing->names.count(name)) return name;
  auto it = listing->folded.find(Folded(name));
  if (it == listing->folded.end()) return std::nullopt;
  return it->second;
}

// True only for the exact spelling: "/g/A.png" gives false when the folder holds just "a.png". A
// path without a folder or without a last name has nothing to check and gives true.
bool FolderListsEntry(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return true;
  const std::string name = path.substr(slash + 1);
  const auto found = FindFolderEntry(slash == 0 ? "/" : path.substr(0, slash), name);
  return found && *found == name;
}

FolderListingPass::FolderListingPass() {
  // A nested pass shares the outer one's number, and so its checks.
  if (t_passDepth++ > 0) return;
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  t_pass = ++cache.lastPass;
}

FolderListingPass::~FolderListingPass() {
  Unnote();
  --t_passDepth;
}

void ForgetFolderListings() {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  cache.folders.clear();
}

}  // namespace emaki
