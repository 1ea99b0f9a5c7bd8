// The surface history: the page snapshot rebuilds listed surfaces from the
// parts the surface layer and the picture loads record here. The services
// add and remove the entries; the surface layer only writes their parts.
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

inline constexpr int kSurfaceHistoryEntryCount = 80;
inline constexpr int kSurfaceHistoryPartCount = 4;

// Six load words; their meaning depends on who wrote the part.
struct SurfaceHistoryPart {
  std::array<int32_t, 6> words;
  bool operator==(const SurfaceHistoryPart&) const = default;
};

struct SurfaceHistoryEntry {
  int32_t surfacePlusOne;  // 0: free entry
  int32_t partCount;
  std::array<int32_t, kSurfaceHistoryPartCount> fileIds;  // 0: none
  std::array<SurfaceHistoryPart, kSurfaceHistoryPartCount> parts;
};

// What a cleared part holds.
inline constexpr SurfaceHistoryPart kEmptyHistoryPart{{0, 0, 0, 0xFFFFFF, 0, 0}};

std::array<SurfaceHistoryEntry, kSurfaceHistoryEntryCount>& SurfaceHistoryList();
// Set by the shell during a display-mode switch: nothing is recorded then.
int& SurfaceHistoryOff();

// The first entry naming the slot, or null (also while recording is off).
SurfaceHistoryEntry* FindSurfaceHistoryEntry(int slot);
// Appends a part at the entry's count; 1, or 0 when the slot is not listed
// or its four parts are taken (a fifth part is refused).
int AppendSurfaceHistoryPart(int slot, const SurfaceHistoryPart& part, int32_t fileId);
// Count 0, the first file id and first part cleared; the entry stays listed.
void ClearSurfaceHistoryParts(int slot);

// The same parts for a rebuild: count, and the file ids and parts it reads
// (part 0 also when the count is 0). The surface number is not compared.
bool SameRebuild(const SurfaceHistoryEntry& a, const SurfaceHistoryEntry& b);

// Every entry free, recording on (tests).
void ResetSurfaceHistory();

}  // namespace emaki
