// The rewind ring: up to 48 recent page snapshots in memory, so the player
// can step back a few pages without a save slot. Each page is stored at
// most once; storing after going back drops the entries after the current
// one. The ring can be filled once from a rewind file, which is then
// deleted; nothing writes that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "services/page_snapshot.h"
#include "services/save_files.h"

namespace emaki {

inline constexpr int kRewindEntryCount = 48;
inline constexpr size_t kRewindFileSize = 10887392;
inline constexpr size_t kRewindImageSize = 10887384;
inline constexpr size_t kRewindChecksumWords = 2721843;
static_assert(12 + kRewindEntryCount * (kPageSnapshotSize + 16) + 12 == kRewindImageSize);
static_assert(12 + 4 * kRewindChecksumWords == kRewindImageSize);

struct RewindRingState {
  int32_t count = 0;
  int32_t cursor = 0;
  // 0 the next store happens; 1 this page is stored; -1 this page came
  // from the ring (the next page start makes it 1).
  int32_t storedFlag = 0;
};
RewindRingState& RewindRing();
int32_t& RewindStoredFlag();

// The entry a slot number with bit 0x800000 names (count - (n AND 0xFFFF)
// - 1), or nullopt when it is not in use.
std::optional<int> RewindEntryOf(int32_t slot);
SnapshotView RewindEntryImage(int entry);
const SaveTime& RewindEntryTime(int entry);

// The current page snapshot into the ring; the entry used, or -1 when the
// page was stored already or no page has begun.
int StoreRewindEntry();
// Restores an entry; on success the cursor follows it and the page is not
// stored again. 1 or 0.
int LoadRewindEntry(int entry);
// Reads and deletes the rewind file; 1 when the ring came from it, else the
// ring is emptied.
int LoadRewindFile();
// Count, cursor and flag 0.
void EmptyRewindRing();

// IQSaveCtrl.
void BindRewindCommands();

// Empty ring, memory released (tests).
void ResetRewindRing();

}  // namespace emaki
