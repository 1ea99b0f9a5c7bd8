/*
 * Remembers which surfaces still show a picture as it was decoded, so the same name can be served
 * by a memory copy. CachePicture records a surface, FindCachedPicture turns a name into an index,
 * and the copy functions take that index. An entry whose surface has changed is dropped when it is
 * next looked at, which also gives its bytes back. The budget comes from the memory status, and
 * the oldest entries leave when a new picture needs room. One lock covers the shared table.
 */
#include "display/picture_cache.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "display/surface/surface_table.h"

namespace emaki {
namespace {

// An entry holds no pixels of its own: it names the surface that shows the
// picture as it was decoded, so each picture is held once, and it is gone
// once that surface is freed, loaded over or drawn on.
struct CacheEntry {
  bool used = false;
  int slot = -1;
  uint64_t generation = 0;  // the surface's write generation when cached
  uint64_t pixelHash = 0;   // its pixels as they were decoded
  int32_t width = 0;
  int32_t height = 0;
  int32_t byteSize = 0;
  char stamp[32] = {};
  char wholeName[260] = {};
  std::string name;  // whole resolved name, never the record's 31-byte stamp
  // Grows by ageStep each time another entry is touched and returns to 0 when this one is. A step
  // of 0 keeps the entry young, so it is evicted after those that have aged.
  int32_t age = 0;
  int32_t ageStep = 0;
};

struct CacheState {
  std::array<CacheEntry, kPictureCacheEntryCount> entries{};
  std::array<uint32_t, 5> settings{};
  uint32_t budget = 0;
  uint64_t bytesUsed = 0;
  MemoryStatusSource memory = SystemMemoryStatus;
};

// Recursive because the public functions call one another with the lock held, as CachePicture does
// with TouchCacheEntry and EvictCacheEntry.
std::recursive_mutex g_cacheLock;

CacheState& State() {
  static CacheState state;
  return state;
}

// The surface still holds the picture as it was cached. Main thread: only
// it reaches the surface table.
bool StillShown(const CacheEntry& entry) {
  const SurfaceRecord* record = SurfaceSlot(entry.slot);
  return record && record->pixels && record->writeGeneration == entry.generation && record->width == entry.width &&
         record->height == entry.height;
}

// The bytes are subtracted first, since the reset clears byteSize.
void Drop(CacheEntry& entry) {
  State().bytesUsed -= static_cast<uint64_t>(entry.byteSize);
  entry = CacheEntry{};
}

// What a freed or changed surface held is given back before the cache is
// looked at.
void DropGone() {
  for (CacheEntry& entry : State().entries)
    if (entry.used && !StillShown(entry)) Drop(entry);
}

CacheEntry* Entry(int index) {
  if (index < 0 || index >= kPictureCacheEntryCount) return nullptr;
  CacheEntry& entry = State().entries[index];
  if (entry.used && !StillShown(entry)) Drop(entry);
  return entry.used ? &entry : nullptr;
}

// Game names are Shift-JIS: only ASCII letters fold, trail bytes stay.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The product is taken in 128 bits so it cannot wrap, and a result past 64 bits becomes
// UINT64_MAX.
uint64_t Percent(uint32_t percent, uint64_t bytes) {
  const unsigned __int128 value = static_cast<unsigned __int128>(percent) * bytes / 100;
  return value > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(value);
}

// The first free entry and the oldest occupied one (first of equal ages).
struct Scan {
  int free = -1;
  int oldest = -1;
};
Scan ScanEntries() {
  Scan scan;
  for (int i = 0; i < kPictureCacheEntryCount; ++i) {
    const CacheEntry& entry = State().entries[i];
    if (!entry.used) {
      if (scan.free < 0) scan.free = i;
      continue;
    }
    if (scan.oldest < 0 || entry.age > State().entries[scan.oldest].age) scan.oldest = i;
  }
  return scan;
}

// The total must stay below the budget, not reach it: with a budget of 1000 and 600 used, 399
// bytes fit and 400 do not.
bool Fits(uint64_t bytes) { return State().bytesUsed + bytes < State().budget; }

}  // namespace

MemoryStatus SystemMemoryStatus() {
  struct sysinfo info {};
  MemoryStatus status{0, 0x80000000u};
  if (sysinfo(&info) == 0) status.availablePhysical = (uint64_t{info.freeram} + info.bufferram) * info.mem_unit;
  return status;
}

void SetMemoryStatusSource(MemoryStatusSource source) {
  const std::lock_guard lock(g_cacheLock);
  State().memory = source ? source : SystemMemoryStatus;
}

// The largest of the two shares and the minimum wins, then the maximum caps it, even below the
// minimum. Shares of 100 MB and 107 MB with a minimum of 8 MB and a maximum of 64 MB give 64 MB.
// fourthValue is stored with the settings but takes no part in the sum.
int SetPictureCacheBudget(uint32_t physicalPercent, uint32_t virtualPercent, uint32_t minimumBytes,
                          uint32_t fourthValue, uint32_t maximumBytes) {
  const std::lock_guard lock(g_cacheLock);
  ClearPictureCache();
  State().settings = {physicalPercent, virtualPercent, minimumBytes, fourthValue, maximumBytes};
  const MemoryStatus memory = State().memory();
  const uint64_t physical = Percent(physicalPercent, memory.availablePhysical);
  const uint64_t virtualBytes = Percent(virtualPercent, memory.availableVirtual);
  const uint64_t largest = std::max({physical, virtualBytes, uint64_t{minimumBytes}});
  State().budget = static_cast<uint32_t>(std::min(largest, uint64_t{maximumBytes}));
  return 1;
}

uint32_t PictureCacheBudget() {
  const std::lock_guard lock(g_cacheLock);
  return State().budget;
}

std::array<uint32_t, 5> PictureCacheSettings() {
  const std::lock_guard lock(g_cacheLock);
  return State().settings;
}

uint64_t PictureCacheBytesUsed() {
  const std::lock_guard lock(g_cacheLock);
  DropGone();
  return State().bytesUsed;
}

int ClearPictureCache() {
  const std::lock_guard lock(g_cacheLock);
  for (CacheEntry& entry : State().entries) entry = CacheEntry{};
  State().bytesUsed = 0;
  return 1;
}

// The hash reads the pixels, so it is taken after the name has matched. On a mismatch the entry is
// dropped and the search goes on; -1 means nothing usable was found.
int FindCachedPicture(std::string_view resolvedName) {
  const std::lock_guard lock(g_cacheLock);
  for (int i = 0; i < kPictureCacheEntryCount; ++i) {
    CacheEntry* entry = Entry(i);
    if (!entry || !SameName(entry->name, resolvedName)) continue;
    // A write the surface table was not told of must not pass for the picture.
    if (SurfacePixelHash(*SurfaceSlot(entry->slot)) == entry->pixelHash) return i;
    Drop(*entry);
  }
  return -1;
}

int CachePicture(int slot, std::string_view resolvedName, int32_t ageStep) {
  const std::lock_guard lock(g_cacheLock);
  const SurfaceRecord* source = SurfaceSlot(slot);
  if (State().budget == 0 || !source || !source->pixels || ageStep < 0) return -1;
  DropGone();
  // Once: a name still shown keeps its one entry.
  for (int i = 0; i < kPictureCacheEntryCount; ++i) {
    const CacheEntry& entry = State().entries[i];
    if (entry.used && SameName(entry.name, resolvedName)) {
      TouchCacheEntry(i, ageStep);
      return i;
    }
  }
  const uint64_t bytes = static_cast<uint64_t>(source->byteSize);
  Scan scan = ScanEntries();
  // Each pass evicts one entry, so the loop ends. With a budget of 4,000,000 and two entries of
  // 1,500,000, a picture of 1,920,000 needs one eviction: 1,500,000 + 1,920,000 fits. A picture as
  // large as the budget empties the cache and still gets -1.
  while (scan.free < 0 || !Fits(bytes)) {
    if (scan.oldest < 0) break;
    EvictCacheEntry(scan.oldest);
    scan = ScanEntries();
  }
  if (scan.free < 0 || !Fits(bytes)) return -1;

  CacheEntry& entry = State().entries[scan.free];
  entry.used = true;
  entry.slot = slot;
  entry.generation = source->writeGeneration;
  entry.pixelHash = SurfacePixelHash(*source);
  entry.width = source->width;
  entry.height = source->height;
  entry.byteSize = source->byteSize;
  std::memcpy(entry.stamp, source->name, sizeof entry.stamp);
  std::memcpy(entry.wholeName, source->wholeName, sizeof entry.wholeName);
  entry.name = resolvedName;
  entry.age = 0;
  State().bytesUsed += bytes;
  TouchCacheEntry(scan.free, ageStep);
  return scan.free;
}

int CopyCachedPicture(int slot, int index, int32_t ageStep) {
  SurfaceRecord* dest = SurfaceSlot(slot);
  return dest ? CopyCachedPictureInto(*dest, index, ageStep) : 0;
}

int CopyCachedPictureInto(SurfaceRecord& dest, int index, int32_t ageStep) {
  const std::lock_guard lock(g_cacheLock);
  const CacheEntry* entry = Entry(index);
  if (!dest.pixels || !entry) return 0;
  // Only the byte count is compared; the destination keeps its own width and height, so the caller
  // has to match them, for which CachedPictureSize gives the numbers.
  if (dest.byteSize < entry->byteSize) return 0;
  const SurfaceRecord& source = *SurfaceSlot(entry->slot);
  // Copying a surface onto itself would gain nothing, and noting the write would make the entry
  // stale.
  if (&source == &dest) return 0;
  std::memcpy(dest.name, entry->stamp, sizeof dest.name);
  std::memcpy(dest.wholeName, entry->wholeName, sizeof dest.wholeName);
  std::memcpy(dest.pixels, source.pixels, static_cast<size_t>(entry->byteSize));
  NoteSurfaceWrite(dest);
  TouchCacheEntry(index, ageStep);
  return 1;
}

// Ages every other used entry by its own step, even when index names no entry. An entry aged 20
// with a step of 10 becomes 30 when a different one is touched.
int TouchCacheEntry(int index, int32_t ageStep) {
  const std::lock_guard lock(g_cacheLock);
  for (int i = 0; i < kPictureCacheEntryCount; ++i) {
    CacheEntry& entry = State().entries[i];
    if (!entry.used) continue;
    if (i == index) {
      entry.age = 0;
      entry.ageStep = ageStep;
      continue;
    }
    // An age that would pass INT32_MAX (negative in 32 bits) stays.
    const int64_t aged = int64_t{entry.age} + entry.ageStep;
    if (aged >= 0 && aged <= INT32_MAX) entry.age = static_cast<int32_t>(aged);
  }
  return 1;
}

int EvictCacheEntry(int index) {
  const std::lock_guard lock(g_cacheLock);
  CacheEntry* entry = Entry(index);
  if (!entry) return 0;
  Drop(*entry);
  return 1;
}

bool CachedPictureSize(int index, int32_t* width, int32_t* height) {
  const std::lock_guard lock(g_cacheLock);
  const CacheEntry* entry = Entry(index);
  if (!entry) return false;
  *width = entry->width;
  *height = entry->height;
  return true;
}

// Lets a caller keep an index valid from the find to the copy; the same thread can still call the
// functions here while holding it.
std::unique_lock<std::recursive_mutex> LockPictureCache() { return std::unique_lock(g_cacheLock); }

int32_t CacheEntryAge(int index) {
  const std::lock_guard lock(g_cacheLock);
  const CacheEntry* entry = Entry(index);
  return entry ? entry->age : -1;
}

// With the budget at 0, CachePicture refuses every picture until SetPictureCacheBudget gives it
// room again.
void ResetPictureCache() {
  const std::lock_guard lock(g_cacheLock);
  ClearPictureCache();
  State().settings = {};
  State().budget = 0;
  State().memory = SystemMemoryStatus;
}

}  // namespace emaki
