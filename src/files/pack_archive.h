// Pack archives (.fpk): a header ("FPK\0", "0100", header size, entry count,
// header word, name prefix), a sorted directory of 24-byte entries, the
// contents, and packs nested inside. Mounted once at start into 64 slots; a
// lookup takes the first slot that holds the name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emaki {

inline constexpr int kPackSlotCount = 64;
inline constexpr size_t kPackHeaderFixedSize = 20;
inline constexpr size_t kPackMaxHeaderSize = 280;
inline constexpr size_t kPackEntrySize = 24;
inline constexpr size_t kPackEntryNameSize = 12;

struct PackEntry {
  uint32_t flags = 0;   // bit 0: stored scrambled
  uint64_t offset = 0;  // from the start of the outer pack file
  uint32_t size = 0;
  char name[kPackEntryNameSize] = {};  // zero-padded; 12 characters have no terminator
  // Its contents pass the end of the pack: kept in the directory, left out
  // of lookups, so only this entry cannot be read.
  bool damaged = false;

  std::string_view Name() const;
  bool Scrambled() const { return flags & 1u; }
};

struct PackSlot {
  std::string path;      // the game path it was mounted from (Shift-JIS)
  std::string hostPath;  // where it lies on disk
  std::vector<PackEntry> directory;
  uint32_t headerWord = 0;
  std::string prefix;  // parent prefix followed by the pack's own name prefix
};

// A name's entry in one slot.
struct PackLocation {
  int slot;
  uint32_t entry;
};

// The parsed header and directory of one pack. `data` starts at the pack's
// header and holds at least the header and the directory; `packSize` is the
// extent of the pack (the file size, or a nested pack's entry size), and
// `base` its position in the outer file, added to every entry offset.
// nullopt for a bad magic or version, a header size below 20 or above 280,
// an unterminated prefix, or a directory past the end of the pack. An entry
// whose contents pass the end is kept and marked damaged.
struct PackDirectory {
  uint32_t headerWord = 0;
  std::string prefix;
  std::vector<PackEntry> entries;
};
std::optional<PackDirectory> ParsePackDirectory(std::span<const uint8_t> data, uint64_t base, uint64_t packSize);

// Why the pack whose first bytes are `data` cannot be mounted, as a person
// reads it: its magic, version, header size or a directory that passes
// `packSize`; empty when none of these is wrong.
std::string PackHeaderFault(std::span<const uint8_t> data, uint64_t packSize);

// Bytes of header and directory that `data` (at least 20 bytes) announces,
// or 0 when its header size or entry count cannot fit `packSize`.
uint64_t PackDirectoryExtent(std::span<const uint8_t> data, uint64_t packSize);

// Mounts a pack and the packs nested in it (breadth-first) into the slots
// from `firstSlot` on; returns the number of slots filled, 0 when the file is
// missing or a header or directory is bad. Mounting stops at slot 63. A bad
// pack (left out) gets one line on stderr naming it and the cause; a damaged
// nested pack is not mounted. Within each mounted pack, entries past its
// end, nested packs left out, names held by more than one entry and entries
// out of name order get one line per kind, with the count and the first
// name, however many there are. A missing pack says nothing.
int MountPack(std::string_view packPath, bool searchAlternate, int firstSlot);
void UnmountPack(int slot);
void UnmountAllPacks();

// The entry index of `path` in the slot (prefix + name, case-insensitive):
// the one the binary search of the sorted directory finds, or, for a name
// that search misses in a directory out of order, its first entry.
std::optional<uint32_t> FindPackEntry(std::string_view path, int slot);
// Every slot that holds a path already folded with FoldedNoCase, in slot
// order, with the entry FindPackEntry gives there: one hash for all slots.
// Valid until the next mount or unmount.
std::span<const PackLocation> FindFoldedPackLocations(const std::string& foldedPath);
const PackSlot* GetPackSlot(int slot);
// Moves on at every mount and unmount.
uint64_t PackMountGeneration();

// Start-up: the add-on packs AD9 down to AD1, then Sys, Grp, Snd, Vo1, Bgm.
// Returns the number of slots filled.
int MountGamePacks();

}  // namespace emaki
