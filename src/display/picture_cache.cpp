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

struct CacheEntry {
  SurfaceRecord* record = nullptr;
  std::string name;  // whole resolved name, never the record's 31-byte stamp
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

std::recursive_mutex g_cacheLock;

CacheState& State() {
  static CacheState state;
  return state;
}

CacheEntry* Entry(int index) {
  if (index < 0 || index >= kPictureCacheEntryCount) return nullptr;
  CacheEntry& entry = State().entries[index];
  return entry.record ? &entry : nullptr;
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
    if (!entry.record) {
      if (scan.free < 0) scan.free = i;
      continue;
    }
    if (scan.oldest < 0 || entry.age > State().entries[scan.oldest].age) scan.oldest = i;
  }
  return scan;
}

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
  return State().bytesUsed;
}

int ClearPictureCache() {
  const std::lock_guard lock(g_cacheLock);
  for (int i = 0; i < kPictureCacheEntryCount; ++i) EvictCacheEntry(i);
  for (CacheEntry& entry : State().entries) entry.age = 0;
  State().bytesUsed = 0;
  return 1;
}

int FindCachedPicture(std::string_view resolvedName) {
  const std::lock_guard lock(g_cacheLock);
  for (int i = 0; i < kPictureCacheEntryCount; ++i) {
    const CacheEntry& entry = State().entries[i];
    if (entry.record && SameName(entry.name, resolvedName)) return i;
  }
  return -1;
}

int CachePicture(int slot, std::string_view resolvedName, int32_t ageStep) {
  const SurfaceRecord* source = SurfaceSlot(slot);
  return source ? CachePictureRecord(*source, resolvedName, ageStep) : -1;
}

int CachePictureRecord(const SurfaceRecord& source, std::string_view resolvedName, int32_t ageStep) {
  const std::lock_guard lock(g_cacheLock);
  if (State().budget == 0 || !source.pixels || ageStep < 0) return -1;
  const uint64_t bytes = static_cast<uint64_t>(source.byteSize);
  Scan scan = ScanEntries();
  while (scan.free < 0 || !Fits(bytes)) {
    if (scan.oldest < 0) break;
    EvictCacheEntry(scan.oldest);
    scan = ScanEntries();
  }
  if (scan.free < 0 || !Fits(bytes)) return -1;

  SurfaceRecord* record = CreateSurfaceRecord(source.width, source.height, source.flags);
  if (!record) return -1;
  std::memcpy(record->name, source.name, sizeof record->name);
  std::memcpy(record->wholeName, source.wholeName, sizeof record->wholeName);
  std::memcpy(record->pixels, source.pixels, static_cast<size_t>(source.byteSize));
  CacheEntry& entry = State().entries[scan.free];
  entry.record = record;
  entry.name = resolvedName;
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
  if (dest.byteSize < entry->record->byteSize) return 0;
  std::memcpy(dest.name, entry->record->name, sizeof dest.name);
  std::memcpy(dest.wholeName, entry->record->wholeName, sizeof dest.wholeName);
  std::memcpy(dest.pixels, entry->record->pixels, static_cast<size_t>(entry->record->byteSize));
  TouchCacheEntry(index, ageStep);
  return 1;
}

int TouchCacheEntry(int index, int32_t ageStep) {
  const std::lock_guard lock(g_cacheLock);
  for (int i = 0; i < kPictureCacheEntryCount; ++i) {
    CacheEntry& entry = State().entries[i];
    if (!entry.record) continue;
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
  State().bytesUsed -= static_cast<uint64_t>(entry->record->byteSize);
  FreeSurfaceRecord(entry->record);
  *entry = CacheEntry{};
  return 1;
}

bool CachedPictureSize(int index, int32_t* width, int32_t* height) {
  const std::lock_guard lock(g_cacheLock);
  const CacheEntry* entry = Entry(index);
  if (!entry) return false;
  *width = entry->record->width;
  *height = entry->record->height;
  return true;
}

std::unique_lock<std::recursive_mutex> LockPictureCache() { return std::unique_lock(g_cacheLock); }

int32_t CacheEntryAge(int index) {
  const std::lock_guard lock(g_cacheLock);
  const CacheEntry* entry = Entry(index);
  return entry ? entry->age : -1;
}

void ResetPictureCache() {
  const std::lock_guard lock(g_cacheLock);
  ClearPictureCache();
  State().settings = {};
  State().budget = 0;
  State().memory = SystemMemoryStatus;
}

}  // namespace emaki
