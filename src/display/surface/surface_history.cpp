/*
 * Keeps a fixed table of entries, each tying a surface slot to the parts its pixels can be rebuilt
 * from. Lookup, append and clear share one search, so switching recording off stops all three at
 * once. An append also reaches into the surface table to withdraw the slot's claim that its pixels
 * match its history.
 */
#include "display/surface/surface_history.h"

#include <algorithm>

#include "display/surface/surface_table.h"

namespace emaki {
namespace {

struct HistoryState {
  std::array<SurfaceHistoryEntry, kSurfaceHistoryEntryCount> entries{};
  int off = 0;
};

HistoryState& State() {
  static HistoryState state;
  return state;
}

}  // namespace

std::array<SurfaceHistoryEntry, kSurfaceHistoryEntryCount>& SurfaceHistoryList() { return State().entries; }

int& SurfaceHistoryOff() { return State().off; }

SurfaceHistoryEntry* FindSurfaceHistoryEntry(int slot) {
  if (State().off) return nullptr;
  for (SurfaceHistoryEntry& entry : State().entries) {
    // Slot -1 would otherwise match a free entry's 0.
    if (entry.surfacePlusOne != 0 && entry.surfacePlusOne == slot + 1) return &entry;
  }
  return nullptr;
}

int AppendSurfaceHistoryPart(int slot, const SurfaceHistoryPart& part, int32_t fileId) {
  SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  if (!entry) return 0;
  if (entry->partCount < 0 || entry->partCount >= kSurfaceHistoryPartCount) return 0;
  entry->parts[entry->partCount] = part;
  entry->fileIds[entry->partCount] = fileId;
  ++entry->partCount;
  // Whoever wrote the part knows whether the pixels are its rebuild; until
  // it says so they are not.
  if (SurfaceRecord* record = SurfaceSlot(slot)) record->rebuildKnown = false;
  return 1;
}

void ClearSurfaceHistoryParts(int slot) {
  SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  if (!entry) return;
  // Later parts keep their old words; the count hides them until an append overwrites them.
  entry->partCount = 0;
  entry->fileIds[0] = 0;
  entry->parts[0] = kEmptyHistoryPart;
}

bool SameRebuild(const SurfaceHistoryEntry& a, const SurfaceHistoryEntry& b) {
  if (a.partCount != b.partCount || a.partCount < 0 || a.partCount > kSurfaceHistoryPartCount) return false;
  // Part 0 is compared even at count 0, so clearing has to reset it.
  for (int k = 0; k < std::max(a.partCount, 1); ++k) {
    const auto i = static_cast<size_t>(k);
    if (a.fileIds[i] != b.fileIds[i] || !(a.parts[i] == b.parts[i])) return false;
  }
  return true;
}

void ResetSurfaceHistory() { State() = HistoryState{}; }

}  // namespace emaki
