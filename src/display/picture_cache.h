// The picture cache: loading a picture that a surface already shows, as it
// was decoded, is one copy from that surface instead of a read and a
// decode. An entry names the surface and holds no pixels of its own, so a
// picture is held once, and what a freed, reloaded or drawn-on surface
// held is given back with it. A byte budget (of the pictures named) from
// the machine's free memory, set by the script; until then it is 0 and
// nothing is cached. The oldest entry goes first. Main thread only: it
// reads the surface table.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace emaki {

struct SurfaceRecord;

inline constexpr int kPictureCacheEntryCount = 256;

// Free memory the budget is taken from, in bytes.
struct MemoryStatus {
  uint64_t availablePhysical;
  uint64_t availableVirtual;
};
using MemoryStatusSource = MemoryStatus (*)();
// The machine's own: sysinfo's free and buffer memory; virtual is the 2 GB a
// 32-bit process of the original could address. Tests put their own in.
MemoryStatus SystemMemoryStatus();
void SetMemoryStatusSource(MemoryStatusSource source);

// Empties the cache, keeps the five settings and computes the budget: the
// largest of the two percentages and the minimum, at most the maximum. 1.
int SetPictureCacheBudget(uint32_t physicalPercent, uint32_t virtualPercent, uint32_t minimumBytes,
                          uint32_t fourthValue, uint32_t maximumBytes);
uint32_t PictureCacheBudget();
// The five settings as last given (display creation sets them again).
std::array<uint32_t, 5> PictureCacheSettings();
uint64_t PictureCacheBytesUsed();

// Frees every entry; 1.
int ClearPictureCache();
// The first entry cached under exactly this name (ASCII case ignored) whose
// surface still holds the picture, or -1.
int FindCachedPicture(std::string_view resolvedName);
// Names the slot's freshly loaded picture under `resolvedName`, making room
// by evicting the oldest; a name already cached keeps its entry (touched).
// The index, or -1 when nothing is cached (no budget, empty slot, negative
// step, or no room even when empty).
int CachePicture(int slot, std::string_view resolvedName, int32_t ageStep);
// Copies the entry's name stamp and pixels into the slot (created with the
// entry's size); 1, or 0 when the slot or entry is empty or the slot smaller.
int CopyCachedPicture(int slot, int index, int32_t ageStep);
int CopyCachedPictureInto(SurfaceRecord& picture, int index, int32_t ageStep);
// Entry `index` becomes the youngest; every other one ages by its own step.
int TouchCacheEntry(int index, int32_t ageStep);
// 0 when the entry was empty.
int EvictCacheEntry(int index);

// The entry's size; false for an empty entry.
bool CachedPictureSize(int index, int32_t* width, int32_t* height);
// Every call here takes this lock, and a lookup that is followed by a copy
// holds it across both. No other lock is ever taken while it is held.
std::unique_lock<std::recursive_mutex> LockPictureCache();
// For reports and tests: an entry's age, or -1 for an empty one.
int32_t CacheEntryAge(int index);

// Empty cache, settings and budget 0, the system's memory status (tests).
void ResetPictureCache();

}  // namespace emaki
