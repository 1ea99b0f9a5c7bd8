/*
 * Tries a fixed sequence of candidate paths for a request and a kind, and keeps the outcome, hit
 * or miss, for the next time the same thing is asked. ResolveResourcePath looks for a kept outcome
 * first; without a usable one, Resolve hands candidates one by one to a Search, which tests them
 * and writes the caller's out parameters. While that runs, the folders consulted are recorded in
 * the new KeptResolution, and FindKept later compares them, the pack generation and the program
 * directory before giving the outcome again. The kept map and the set of reported long names are
 * process-wide, each behind its own mutex.
 */
#include "files/resource_resolver.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "files/file_access.h"
#include "files/folder_listing.h"
#include "files/pack_archive.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

namespace emaki {

// Row order is search order within a kind, so moving a row changes which of two existing files
// wins. The closing row with its empty kind is what ends the loops over the table; new rows go
// before it and the array size grows with them.
const ResourceKindRow kResourceKindTable[46] = {
    {"Script", "", nullptr},        {"Script", "Script\\", nullptr},
    {"Script", "Script\\", ".FBX"}, {"Script", "Script\\", ".QBS"},
    {"Script", "Script\\", ".QBH"}, {"Script", "Script\\", ".QBI"},
    {"ScrBin", "ScrBin\\", ".FBX"}, {"ScrBin", "ScrBin\\", ".QBX"},
    {"ScrBin", "ScrBin\\", ".IPT"}, {"Graph", "", nullptr},
    {"Graph", "Graph\\", nullptr},  {"Graph", "Graph\\", ".FBX"},
    {"Graph", "Graph\\", ".BMP"},   {"Graph", "Graph\\", ".PNG"},
    {"Graph", "Graph\\", ".DDS"},   {"Sound", "", nullptr},
    {"Sound", "Sound\\", nullptr},  {"Sound", "Sound\\", ".WAV"},
    {"Sound", "Sound\\", ".OGG"},   {"BGM", "", nullptr},
    {"BGM", "Sound\\", nullptr},    {"BGM", "Sound\\", ".WAV"},
    {"BGM", "Sound\\", ".OGG"},     {"SE", "", nullptr},
    {"SE", "Sound\\", nullptr},     {"SE", "Sound\\", ".WAV"},
    {"SE", "Sound\\", ".OGG"},      {"Voice", "", nullptr},
    {"Voice", "Sound\\", nullptr},  {"Voice", "Sound\\", ".WAV"},
    {"Voice", "Sound\\", ".OGG"},   {"Movie", "", nullptr},
    {"Movie", "Movie\\", nullptr},  {"Movie", "Movie\\", ".MPG"},
    {"Movie", "Movie\\", ".MPE"},   {"Movie", "Movie\\", ".MPA"},
    {"Movie", "Movie\\", ".MPEG"},  {"Movie", "Movie\\", ".AVI"},
    {"Movie", "Movie\\", ".WMV"},   {"Dat", "", nullptr},
    {"Dat", "Dat\\", nullptr},      {"Dat", "Dat\\", ".FBX"},
    {"Dat", "Dat\\", ".DAT"},       {"Dat", "Dat\\", ".TXT"},
    {"Dat", "Dat\\", ".CPD"},       {"", "", nullptr},
};

namespace {

// Views into the request text, usable only while that text lives. Drive, folder, name and
// extension joined in this order give the request back unchanged.
struct RequestParts {
  std::string_view drive;
  std::string_view folder;
  std::string_view name;
  std::string_view extension;  // with its dot
};

// One pass from left to right that remembers the end of the last separator and the last dot after
// it. "Graph\bg.v2.png" gives folder "Graph\", name "bg.v2" and extension ".png".
RequestParts SplitRequest(std::string_view request) {
  RequestParts parts;
  size_t start = 0;
  if (request.size() >= 2 && request[1] == ':' &&
      ((request[0] >= 'A' && request[0] <= 'Z') || (request[0] >= 'a' && request[0] <= 'z'))) {
    parts.drive = request.substr(0, 2);
    start = 2;
  }
  size_t folder_end = start;
  size_t dot = std::string_view::npos;
  size_t i = start;
  while (i < request.size()) {
    // A double-byte character is stepped over whole, since its second byte may be 0x5C. A lead
    // byte at the very end has no partner and is handled as a single byte.
    if (i + 1 < request.size() && platform::IsCp932LeadByte(static_cast<uint8_t>(request[i]))) {
      i += 2;
      continue;
    }
    if (request[i] == '\\' || request[i] == '/') {
      folder_end = i + 1;
      // A dot before a separator belongs to a folder: "v1.2\title" has the name "title" and no
      // extension.
      dot = std::string_view::npos;
    } else if (request[i] == '.') {
      dot = i;
    }
    ++i;
  }
  parts.folder = request.substr(start, folder_end - start);
  size_t name_end = dot == std::string_view::npos ? request.size() : dot;
  parts.name = request.substr(folder_end, name_end - folder_end);
  parts.extension = request.substr(name_end);
  return parts;
}

class Search {
 public:
  Search(std::string* out, size_t outSize, uint32_t* foundWhere, uint32_t flags)
      : out_(out), out_size_(outSize), found_where_(foundWhere), flags_(flags) {}

  // Tests one candidate; on a hit stores it with its found-where bits.
  bool Try(std::string candidate, uint32_t extraBits) {
    // Set before the test, so that a search in which no candidate exists can still report the last
    // one.
    last_ = std::move(candidate);
    if (!FileExists(last_, flags_ & kSearchPacks, false)) return false;
    // Read straight after the successful lookup, as it describes the latest open and a further
    // lookup could replace it.
    LastOpenResult where = LastOpen();
    uint32_t bits = extraBits;
    if (where.fromPack) bits |= kFoundInPack;
    if (where.fromPack && where.scrambled) bits |= kFoundScrambled;
    Store(bits);
    return true;
  }

  // A result worked out before.
  bool Replay(const std::string& candidate, uint32_t bits, bool found) {
    // Kept misses come through here too: they store their last candidate with bits 0 and return
    // false.
    last_ = candidate;
    Store(bits);
    return found;
  }
  const std::string& Last() const { return last_; }
  uint32_t Bits() const { return bits_; }

  // Not found: the out path holds the last candidate built.
  bool Fail() {
    Store(0);
    return false;
  }
  // For a request turned down without a lookup; the out path then shows the given text.
  bool Fail(std::string candidate) {
    last_ = std::move(candidate);
    return Fail();
  }

 private:
  // Only the caller's copy is cut; last_ stays whole. The kept key does not contain the out size,
  // so a kept path cut for a small buffer would be wrong for a later caller with a larger one. The
  // size must be at least 1, which ResolveResourcePath checks.
  void Store(uint32_t bits) {
    *out_ = last_.substr(0, platform::Cp932CutLength(last_, out_size_ - 1));
    bits_ = bits;
    if (found_where_) *found_where_ = bits;
  }

  std::string* out_;
  size_t out_size_;
  uint32_t* found_where_;
  uint32_t flags_;
  std::string last_;
  uint32_t bits_ = 0;
};

// Resolutions kept for the next request of the same name: a game asks for
// the same pictures, sounds and scripts again and again, and each asking
// tries a dozen names. One is given again only while the packs are as they
// were and every folder its lookups consulted is unchanged, so it is the
// answer the lookups would give.
struct KeptResolution {
  // The last candidate at full length, for a miss as well as for a hit.
  std::string path;
  uint32_t bits = 0;
  bool found = false;
  // The generation read before the lookups began, not the one after them.
  uint64_t packGeneration = 0;
  std::string programDirectory;
  ConsultedFolders folders;
};

// Far more names than a game uses; reaching it starts the keeping afresh.
constexpr size_t kKeptResolutionLimit = 8192;

// A loose file whose name no pack entry can hold: it works until the game
// is packed, where fpkpack refuses it. Said once a name, with the place of
// the statement that asked when it is at hand (not on the loader thread).
std::mutex g_longNamesLock;
// Paths already reported, in lower case, guarded by g_longNamesLock.
std::set<std::string> g_longNames;

void TellNameNoPackHolds(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  const std::string_view name = std::string_view(path).substr(cut == std::string::npos ? 0 : cut + 1);
  if (name.size() <= kPackEntryNameSize) return;
  // Saves stay loose; they are the player's and never packed.
  if (EqualsNoCase(std::string_view(path).substr(0, 5), "Save\\") ||
      EqualsNoCase(std::string_view(path).substr(0, 5), "Save/"))
    return;
  {
    // The lock covers just the set, so the place hook and the log run without it. Folding the key
    // makes "Graph\Long.png" and "graph\long.PNG" count as one name.
    std::lock_guard guard(g_longNamesLock);
    std::string key = path;
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!g_longNames.insert(std::move(key)).second) return;
  }
  const auto placeOf = HookStorage<platform::MessageBoxHooks>().place;
  const std::string place = placeOf ? placeOf() : std::string();
  std::string line = place.empty() ? std::string() : place + ": ";
  line += ShownGamePath(path, true) + ": a pack entry's name is at most " + std::to_string(kPackEntryNameSize) +
          " characters, this one has " + std::to_string(name.size()) +
          ": fpkpack will refuse it when the game is shipped, so give it a shorter name";
  platform::LogErrorText(line);
}

std::mutex g_keptLock;
// Entries are shared and constant, so a thread that has taken one can go on reading it after
// another thread replaces it or clears the map.
std::unordered_map<std::string, std::shared_ptr<const KeptResolution>> g_kept;

// The flags take a fixed number of bytes and the zero ends the kind, so kind "SE" with request "x"
// cannot give the same key as kind "S" with request "Ex". Letter case is not folded: "BG01" and
// "bg01" are kept separately, which costs a second search but gives no wrong answer.
std::string KeptKey(std::string_view request, std::string_view kind, uint32_t flags) {
  std::string key(reinterpret_cast<const char*>(&flags), sizeof flags);
  key += kind;
  key += '\0';
  key += request;
  return key;
}

std::shared_ptr<const KeptResolution> FindKept(const std::string& key) {
  std::shared_ptr<const KeptResolution> kept;
  {
    std::lock_guard guard(g_keptLock);
    auto it = g_kept.find(key);
    if (it == g_kept.end()) return nullptr;
    kept = it->second;
  }
  // Checked after the lock is released, so other threads need not wait for the folder check. An
  // outdated entry stays in the map until Keep replaces it or clears the map.
  if (kept->packGeneration != PackMountGeneration() || kept->programDirectory != ProgramDirectory() ||
      !kept->folders.Unchanged()) {
    return nullptr;
  }
  return kept;
}

void Keep(const std::string& key, KeptResolution kept) {
  std::lock_guard guard(g_keptLock);
  // At the limit the whole map goes, even when the key is already present and would merely be
  // replaced.
  if (g_kept.size() >= kKeptResolutionLimit) g_kept.clear();
  g_kept.insert_or_assign(key, std::make_shared<const KeptResolution>(std::move(kept)));
}

// The name as asked comes first, then the kind's extensions in the request's own folder, then the
// same rows with their sub-directories. For "bg01.png" of kind "Graph", "bg01.DDS" is therefore
// tried before "Graph\bg01.png".
bool Resolve(Search& search, std::string_view request, std::string_view kind) {
  RequestParts parts = SplitRequest(request);

  // Names are resolved under the program directory only: a drive or a
  // rooted folder is never searched.
  if (!parts.drive.empty() || (!parts.folder.empty() && (parts.folder[0] == '\\' || parts.folder[0] == '/'))) {
    return search.Fail(std::string(request));
  }

  // Kept without the extension, because a row's extension replaces the request's own: "bg01.png"
  // becomes "bg01.BMP", not "bg01.png.BMP".
  std::string base = std::string(parts.folder) + std::string(parts.name);
  if (search.Try(base + std::string(parts.extension), 0)) return true;
  for (int pass = 0; pass < 2; ++pass) {
    for (const ResourceKindRow& row : kResourceKindTable) {
      // Stands before the comparison, so an empty kind matches no row and gets the name as asked
      // and nothing more.
      if (row.kind[0] == '\0') break;
      if (!EqualsNoCase(row.kind, kind)) continue;
      std::string candidate = pass == 0 ? base : row.subDirectory + base;
      candidate += row.extension ? std::string_view(row.extension) : parts.extension;
      if (search.Try(std::move(candidate), kFoundByKind)) return true;
    }
  }
  // For "bg01.png" of kind "Graph" the out path is now "Graph\bg01.DDS"; for an unknown kind it is
  // the request itself.
  return search.Fail();
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string ShownRequest(std::string_view request, std::string_view kind) {
  if (request.empty()) return "\"\" (an empty name)";
  const RequestParts parts = SplitRequest(request);
  std::string folder;
  std::vector<std::string> extensions;
  if (!parts.extension.empty()) extensions.push_back(LowerAscii(parts.extension));
  for (const ResourceKindRow& row : kResourceKindTable) {
    if (row.kind[0] == '\0') break;
    if (!EqualsNoCase(row.kind, kind)) continue;
    // The first row with a sub-directory decides the folder shown; the rows of one kind that have
    // a folder agree on it.
    if (folder.empty() && row.subDirectory[0] != '\0') folder = row.subDirectory;
    if (!row.extension) continue;
    std::string extension = LowerAscii(row.extension);
    // The asked extension was put in first and folded, so ".PNG" does not appear a second time
    // when the table's row comes up.
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
      extensions.push_back(std::move(extension));
  }
  // A request already in the kind's folder is shown once in it.
  std::string asked = std::string(parts.drive) + std::string(parts.folder) + std::string(parts.name);
  // Done before the folder comparison, so that "graph/bg01" is seen to be in "Graph\" already.
  // Replacing single bytes is sound here, as 0x2F is never a Shift-JIS trail byte.
  std::replace(asked.begin(), asked.end(), '/', '\\');
  if (!folder.empty() && !EqualsNoCase(std::string_view(asked).substr(0, folder.size()), folder))
    asked = folder + asked;
  std::string shown = ShownGamePath(asked, false);
  if (extensions.empty()) return shown;
  shown += " (";
  for (size_t i = 0; i < extensions.size(); ++i) shown += (i ? ", " : "") + extensions[i];
  return shown + ")";
}

bool ResolveResourcePath(std::string* outPath, size_t outSize, uint32_t* foundWhere, std::string_view request,
                         std::string_view kind, uint32_t flags) {
  // With these arguments neither out parameter is written, unlike an ordinary miss.
  if (!outPath || outSize < 1 || request.empty()) return false;
  FolderListingPass pass;
  Search search(outPath, outSize, foundWhere, flags);
  const std::string key = KeptKey(request, kind, flags);
  if (auto kept = FindKept(key)) {
    const bool found = search.Replay(kept->path, kept->bits, kept->found);
    if (found && !(kept->bits & kFoundInPack)) TellNameNoPackHolds(kept->path);
    return found;
  }

  KeptResolution kept;
  // Read before the search and compared again after it: when packs change in between, the answer
  // goes to the caller but is not kept.
  kept.packGeneration = PackMountGeneration();
  kept.programDirectory = ProgramDirectory();
  // From here to Unnote the pass writes into kept.folders through this pointer, so kept must not
  // be moved in between.
  pass.Note(&kept.folders);
  const bool found = Resolve(search, request, kind);
  pass.Unnote();
  if (found && !(search.Bits() & kFoundInPack)) TellNameNoPackHolds(search.Last());
  if (!kept.folders.Keepable() || kept.packGeneration != PackMountGeneration()) return found;
  kept.found = found;
  kept.path = search.Last();
  kept.bits = search.Bits();
  Keep(key, std::move(kept));
  return found;
}

}  // namespace emaki
