#include "files/pack_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "files/file_access.h"
#include "files/game_settings.h"
#include "files/path_names.h"
#include "platform/log.h"

namespace emaki {

namespace {

std::array<PackSlot, kPackSlotCount> g_slots;
// Folded key (FoldedNoCase of prefix + name) -> the entry of each slot that
// holds it (see IndexSlot), rebuilt at every mount and unmount: a lookup
// costs one hash instead of a binary search in every slot.
std::unordered_map<std::string, std::vector<PackLocation>> g_index;
int g_indexedSlots = 0;  // slots below this may be in the index
std::atomic<uint64_t> g_generation{0};

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool ReadExactly(int fd, uint64_t position, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads the header and directory of the pack at `base` (extent `size`);
// nullopt with the cause in `why` when they do not read.
std::optional<PackDirectory> ReadDirectoryAt(int fd, uint64_t base, uint64_t size, std::string* why) {
  uint8_t fixed[kPackHeaderFixedSize];
  if (size < sizeof fixed) {
    *why = "it is " + std::to_string(size) + " bytes, shorter than a pack header";
    return std::nullopt;
  }
  if (!ReadExactly(fd, base, fixed)) {
    *why = "its header cannot be read";
    return std::nullopt;
  }
  *why = PackHeaderFault(fixed, size);
  if (!why->empty()) return std::nullopt;
  uint64_t extent = PackDirectoryExtent(fixed, size);
  // A count that only the pack's size bounds could ask for gigabytes.
  if (extent > kMaxReadBytes) {
    *why = "its directory of " + std::to_string(Le32(&fixed[12])) + " entries is larger than a file may be";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(extent);
  if (!ReadExactly(fd, base, bytes)) {
    *why = "its directory cannot be read";
    return std::nullopt;
  }
  std::optional<PackDirectory> directory = ParsePackDirectory(bytes, base, size);
  if (!directory) *why = "its name prefix has no terminating zero";
  return directory;
}

bool IsNestedPack(const PackEntry& entry) {
  std::string_view name = entry.Name();
  return EqualsNoCase(name.substr(FindExtension(name)), "FPK");
}

// Compares the key prefix + name with `path` as one text, without building it.
int CompareKey(std::string_view prefix, std::string_view name, std::string_view path) {
  if (prefix.size() > path.size()) {
    int c = CompareNoCase(prefix.substr(0, path.size()), path);
    return c != 0 ? c : 1;
  }
  int c = CompareNoCase(prefix, path.substr(0, prefix.size()));
  if (c != 0) return c;
  return CompareNoCase(name, path.substr(prefix.size()));
}

// The binary search of the sorted directory; what a lookup answers.
std::optional<uint32_t> OrderedSearch(const PackSlot& s, std::string_view path) {
  if (s.directory.empty()) return std::nullopt;
  auto compare = [&](uint32_t i) { return CompareKey(s.prefix, s.directory[i].Name(), path); };
  uint32_t lo = 0;
  uint32_t hi = static_cast<uint32_t>(s.directory.size() - 1);
  uint32_t mid = hi / 2;
  while (hi > 0 && lo < hi) {
    int c = compare(mid);
    if (c == 0) break;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
    mid = (lo + hi) / 2;
  }
  if (compare(mid) == 0) return mid;
  return std::nullopt;
}

// How many entries of one kind a slot's mount lost or found wrong, and the
// first of them: a damaged pack gets one line per kind, not one per entry.
struct FaultCount {
  uint32_t count = 0;
  std::string first;  // its key

  void Note(std::string_view what) {
    if (count++ == 0) first = what;
  }
};

struct SlotFaults {
  FaultCount damaged;         // entries whose contents pass the end
  FaultCount nested;          // nested packs left out
  std::string nestedWhy;      // why the first of them is
  FaultCount repeated;        // names held by more than one entry
  uint32_t firstRepeats = 0;  // entries holding the first of them
  FaultCount unordered;       // entries the ordered search misses
};

// Every name in the slot, by its folded form. A path that folds like an
// entry's key compares like it at every step of the ordered search, so
// where that search finds a name the index gives its answer. A directory
// out of order hides names from it: those take their first entry in
// directory order instead of being lost. Faults are counted when asked for.
void IndexSlot(int slot, SlotFaults* faults) {
  const PackSlot& s = g_slots[slot];
  std::unordered_map<std::string, uint32_t> repeats;  // folded key -> its entries, for names held twice
  for (uint32_t i = 0; i < s.directory.size(); ++i) {
    const PackEntry& entry = s.directory[i];
    if (entry.damaged) continue;
    std::string key = s.prefix;
    key += entry.Name();
    std::string folded = FoldedNoCase(key);
    std::vector<PackLocation>& locations = g_index[folded];
    if (!locations.empty() && locations.back().slot == slot) {
      if (!faults) continue;
      uint32_t& held = repeats[folded];  // the entry indexed and the repeats met so far
      if (held == 0) {
        faults->repeated.Note(key);
        held = 1;
      }
      ++held;
      continue;
    }
    const auto found = OrderedSearch(s, key);
    if (!found && faults) faults->unordered.Note(key);
    locations.push_back({slot, found && !s.directory[*found].damaged ? *found : i});
  }
  if (faults && faults->repeated.count > 0) faults->firstRepeats = repeats[FoldedNoCase(faults->repeated.first)];
}

// Slots [from, to) were filled: appended to the index when they follow every
// slot it holds (the start-up mounts), else the index is made again.
// `faults`, when given, is indexed by slot and counts what the new slots hold.
void IndexSlots(int from, int to, std::span<SlotFaults> faults = {}) {
  const int first = from;
  if (from < g_indexedSlots) {
    g_index.clear();
    to = std::max(to, g_indexedSlots);
    from = 0;
  }
  for (int slot = from; slot < to; ++slot) {
    const bool added = slot >= first && static_cast<size_t>(slot) < faults.size();
    IndexSlot(slot, added ? &faults[slot] : nullptr);
  }
  g_indexedSlots = std::max(g_indexedSlots, to);
  g_generation.fetch_add(1);
}

// One line for each kind of fault the slot has, naming the first by its
// key as every line about a game file names it.
void ReportFaults(const std::string& path, SlotFaults f) {
  const std::string shownPack = ShownGamePath(path, false);
  const char* pack = shownPack.c_str();
  for (FaultCount* fault : {&f.damaged, &f.nested, &f.repeated, &f.unordered}) {
    if (fault->count > 0) fault->first = ShownGamePath(fault->first, false);
  }
  if (f.damaged.count == 1)
    platform::LogError("pack %s: entry %s passes the end of the pack and cannot be read", pack,
                       f.damaged.first.c_str());
  if (f.damaged.count > 1)
    platform::LogError("pack %s: %u entries pass the end of the pack and cannot be read (the first: %s)", pack,
                       f.damaged.count, f.damaged.first.c_str());
  if (f.nested.count == 1)
    platform::LogError("pack %s: nested pack %s is left out: %s", pack, f.nested.first.c_str(), f.nestedWhy.c_str());
  if (f.nested.count > 1)
    platform::LogError("pack %s: %u nested packs are left out (the first: %s: %s)", pack, f.nested.count,
                       f.nested.first.c_str(), f.nestedWhy.c_str());
  if (f.repeated.count == 1)
    platform::LogError("pack %s: %u entries are named %s (letter case aside); only one of them can be read", pack,
                       f.firstRepeats, f.repeated.first.c_str());
  if (f.repeated.count > 1)
    platform::LogError(
        "pack %s: %u names are each given to more than one entry (the first: %s); only one entry of each can be read",
        pack, f.repeated.count, f.repeated.first.c_str());
  if (f.unordered.count == 1)
    platform::LogError("pack %s: its directory is out of name order; %s, which a sorted search misses, is still found",
                       pack, f.unordered.first.c_str());
  if (f.unordered.count > 1)
    platform::LogError(
        "pack %s: its directory is out of name order; %u entries a sorted search misses are still found (the "
        "first: %s)",
        pack, f.unordered.count, f.unordered.first.c_str());
}

void RebuildIndex() {
  int used = 0;
  for (int slot = 0; slot < kPackSlotCount; ++slot) {
    if (!g_slots[slot].directory.empty()) used = slot + 1;
  }
  g_index.clear();
  g_indexedSlots = 0;
  IndexSlots(0, used);
  g_generation.fetch_add(1);
}

void FillSlot(int slot, const std::string& path, const std::string& hostPath, PackDirectory&& directory,
              const std::string& parentPrefix, SlotFaults* faults) {
  PackSlot& s = g_slots[slot];
  s.path = path;
  s.hostPath = hostPath;
  s.directory = std::move(directory.entries);
  s.headerWord = directory.headerWord;
  s.prefix = parentPrefix + directory.prefix;
  for (const PackEntry& entry : s.directory) {
    if (entry.damaged) faults->damaged.Note(s.prefix + std::string(entry.Name()));
  }
}

}  // namespace

std::string_view PackEntry::Name() const {
  size_t n = 0;
  while (n < kPackEntryNameSize && name[n] != '\0') ++n;
  return std::string_view(name, n);
}

std::string PackHeaderFault(std::span<const uint8_t> data, uint64_t packSize) {
  if (data.size() < kPackHeaderFixedSize) return "shorter than a pack header";
  if (std::memcmp(data.data(), "FPK\0", 4) != 0) return "it does not begin with \"FPK\" and a zero byte";
  if (std::memcmp(data.data() + 4, "0100", 4) != 0) return "its version is not \"0100\"";
  const uint32_t header = Le32(&data[8]);
  if (header < kPackHeaderFixedSize || header > kPackMaxHeaderSize)
    return "its header size of " + std::to_string(header) + " bytes is not 20 to 280";
  if (PackDirectoryExtent(data, packSize) == 0)
    return "its directory of " + std::to_string(Le32(&data[12])) + " entries passes the end of the pack";
  return {};
}

uint64_t PackDirectoryExtent(std::span<const uint8_t> data, uint64_t packSize) {
  if (data.size() < kPackHeaderFixedSize) return 0;
  uint64_t header = Le32(&data[8]);
  uint64_t count = Le32(&data[12]);
  if (header < kPackHeaderFixedSize || header > kPackMaxHeaderSize) return 0;
  uint64_t extent = header + count * kPackEntrySize;
  return extent <= packSize ? extent : 0;
}

std::optional<PackDirectory> ParsePackDirectory(std::span<const uint8_t> data, uint64_t base, uint64_t packSize) {
  if (!PackHeaderFault(data, packSize).empty()) return std::nullopt;
  if (PackDirectoryExtent(data, packSize) > data.size()) return std::nullopt;
  size_t header = Le32(&data[8]);
  uint32_t count = Le32(&data[12]);

  PackDirectory directory;
  directory.headerWord = Le32(&data[16]);
  if (header > kPackHeaderFixedSize) {
    const uint8_t* prefix = data.data() + kPackHeaderFixedSize;
    const void* end = std::memchr(prefix, 0, header - kPackHeaderFixedSize);
    if (!end) return std::nullopt;
    directory.prefix.assign(reinterpret_cast<const char*>(prefix), static_cast<const uint8_t*>(end) - prefix);
  }

  directory.entries.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = data.data() + header + static_cast<size_t>(i) * kPackEntrySize;
    PackEntry& entry = directory.entries[i];
    entry.flags = Le32(record);
    uint64_t offset = Le32(record + 4);
    entry.size = Le32(record + 8);
    entry.damaged = offset + entry.size > packSize;
    entry.offset = base + offset;
    std::memcpy(entry.name, record + 12, kPackEntryNameSize);
  }
  return directory;
}

int MountPack(std::string_view packPath, bool /*searchAlternate*/, int firstSlot) {
  if (firstSlot < 0 || firstSlot >= kPackSlotCount) return 0;
  auto host = HostPathOf(packPath);
  if (!host) return 0;
  uint64_t packSize = 0;
  int fd = OpenRegularFile(*host, &packSize);
  if (fd < 0) return 0;

  std::string path(packPath);
  std::string parentPrefix = path.substr(0, FindFileName(path));
  std::array<uint64_t, kPackSlotCount> extents{};
  std::vector<SlotFaults> faults(kPackSlotCount);
  int next = firstSlot;
  std::string why;
  auto top = ReadDirectoryAt(fd, 0, packSize, &why);
  if (!top) {
    // Every file it holds is missing from the game: say so, as for a nested one.
    platform::LogError("pack %s is left out: %s", path.c_str(), why.c_str());
    close(fd);
    return 0;
  }
  FillSlot(next, path, *host, std::move(*top), parentPrefix, &faults[next]);
  extents[next++] = packSize;
  // Breadth-first: the packs nested in each filled slot, in directory order,
  // take the next slots. Packs beyond the last slot are not mounted.
  for (int s = firstSlot; s < next; ++s) {
    for (size_t e = 0; e < g_slots[s].directory.size() && next < kPackSlotCount; ++e) {
      const PackEntry entry = g_slots[s].directory[e];
      if (!IsNestedPack(entry) || entry.damaged) continue;
      // A nested pack lies strictly inside its parent, so nesting ends.
      std::string nestedWhy = "it covers the whole pack it lies in";
      auto nested = entry.size < extents[s] ? ReadDirectoryAt(fd, entry.offset, entry.size, &nestedWhy) : std::nullopt;
      if (!nested) {
        // Left out like a damaged entry; the rest of the pack stays.
        if (faults[s].nested.count == 0) faults[s].nestedWhy = nestedWhy;
        faults[s].nested.Note(g_slots[s].prefix + std::string(entry.Name()));
        continue;
      }
      FillSlot(next, path, *host, std::move(*nested), g_slots[s].prefix, &faults[next]);
      extents[next++] = entry.size;
    }
  }
  close(fd);
  IndexSlots(firstSlot, next, faults);
  for (int s = firstSlot; s < next; ++s) ReportFaults(path, faults[s]);
  return next - firstSlot;
}

void UnmountPack(int slot) {
  if (slot < 0 || slot >= kPackSlotCount) return;
  g_slots[slot] = PackSlot{};
  RebuildIndex();
}

void UnmountAllPacks() {
  for (PackSlot& s : g_slots) s = PackSlot{};
  RebuildIndex();
}

std::optional<uint32_t> FindPackEntry(std::string_view path, int slot) {
  if (slot < 0 || slot >= kPackSlotCount || g_slots[slot].directory.empty()) return std::nullopt;
  for (const PackLocation& at : FindFoldedPackLocations(FoldedNoCase(path))) {
    if (at.slot == slot) return at.entry;
  }
  return std::nullopt;
}

std::span<const PackLocation> FindFoldedPackLocations(const std::string& foldedPath) {
  auto it = g_index.find(foldedPath);
  if (it == g_index.end()) return {};
  return it->second;
}

uint64_t PackMountGeneration() { return g_generation.load(); }

const PackSlot* GetPackSlot(int slot) {
  if (slot < 0 || slot >= kPackSlotCount) return nullptr;
  return &g_slots[slot];
}

int MountGamePacks() {
  int used = 0;
  auto mount = [&](const std::string& suffix, bool searchAlternate) {
    if (used >= kPackSlotCount) return;
    used += MountPack(std::string(kGamePrefix) + suffix, searchAlternate, used);
  };
  for (int n = 9; n >= 1; --n) mount("_AD" + std::to_string(n) + ".fpk", false);
  for (const char* name : {"_Sys.fpk", "_Grp.fpk", "_Snd.fpk", "_Vo1.fpk", "_Bgm.fpk"}) mount(name, true);
  return used;
}

}  // namespace emaki
