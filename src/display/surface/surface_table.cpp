/*
 * Owns the surface records, one pointer per slot, and makes, fills, backs up and frees them.
 * Storing or freeing a slot also updates its entry in the surface history, while taking and
 * putting a record leave the history alone. Two marks follow the pixels: a write generation,
 * raised by whoever writes them, and a hash with a copy of the history, which tells whether they
 * are still what a rebuild would make. A display re-creation calls for BackupSurface first, then
 * RestoreSurface, which swaps in a new record. Functions that take a slot number report a bad or
 * empty slot by their return value.
 */
#include "display/surface/surface_table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/surface/surface_history.h"
#include "seams/fault_switch.h"

namespace emaki {
namespace {

// The primary surface is always the 800 x 600 client area.
constexpr Rect kScreenBounds{0, 0, 800, 600};

// Each non-null pointer is owned by the table, so a record must not sit in two slots.
struct SurfaceState {
  std::array<SurfaceRecord*, kSurfaceSlotCount> slots{};
  int pageIndex = 0;
};

SurfaceState& State() {
  static SurfaceState state;
  return state;
}

// Edge arithmetic wraps in 32 bits like the original's, without overflow traps.
void MoveEdge(int32_t& edge, int64_t delta) { edge = static_cast<int32_t>(static_cast<int64_t>(edge) + delta); }

constexpr uint32_t kOwnsCells = 0x80000000u;

// A blank surface's part: its size, its stored flags, no key.
SurfaceHistoryPart BlankSurfacePart(const SurfaceRecord& record) {
  return {{record.width & 0xFFFF, record.height & 0xFFFF, static_cast<int32_t>(record.flags), 0xFFFFFF, 0, 0}};
}

bool IsHeapKind(const SurfaceRecord& record) { return record.flags & kSurfaceHeap; }

// The backup lives in systemHandle. FreeSurfaceRecord releases it with delete[], so nothing but a
// new[] byte array may be stored there.
uint8_t*& BackupOf(SurfaceRecord& record) { return reinterpret_cast<uint8_t*&>(record.systemHandle); }

void FreeBackup(SurfaceRecord& record) {
  delete[] BackupOf(record);
  BackupOf(record) = nullptr;
}

// A DirectDraw request loses its request bit and is not given the DIB bit, so afterwards such a
// surface is known by having neither heap nor DIB set. With none of the three bits, DIB is
// assumed: 0 becomes 0x20000000, while 0x40000800 becomes 0x800.
uint32_t NormaliseFlags(uint32_t flags) {
  if (flags & kSurfaceDirectDrawRequest) return flags & ~kSurfaceDirectDrawRequest;
  if (!(flags & (kSurfaceHeap | kSurfaceDib))) return flags | kSurfaceDib;
  return flags;
}

// All three are odd, so multiplying by them modulo 2^64 never merges two different values.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

// r must be 1 to 63: at 0 the right shift would be by 64 bits, which is undefined.
uint64_t Rotl(uint64_t v, int r) { return v << r | v >> (64 - r); }
uint64_t Round(uint64_t acc, uint64_t word) { return Rotl(acc + word * kPrime2, 31) * kPrime1; }

std::atomic<uint64_t> g_writeGenerations{0};

}  // namespace

void NoteSurfaceWrite(SurfaceRecord& record) {
  // The atomic add gives each call its own number, starting at 1. Relaxed order is enough for
  // that, but it does not make the pixel writes visible to another thread.
  record.writeGeneration = g_writeGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

void NoteSurfaceWrite(int slot) {
  if (SurfaceRecord* record = SurfaceSlot(slot)) NoteSurfaceWrite(*record);
}

uint64_t SurfacePixelHash(const SurfaceRecord& record) {
  if (!record.pixels || record.width <= 0 || record.height <= 0) return 0;
  // Four independent lanes keep the multiplier busy: memory is the limit.
  const size_t rowBytes = static_cast<size_t>(record.width) * 4;
  // The lanes run on from row to row, while words that do not fill a 32-byte block go to tail.
  // Width 800 is 100 whole blocks a row; width 10 is one block and two tail words. Bytes between
  // the row's end and the pitch are not hashed.
  uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, kPrime3};
  uint64_t tail = 0;
  for (int32_t y = 0; y < record.height; ++y) {
    const uint8_t* row = record.pixels + static_cast<ptrdiff_t>(y) * record.pitch;
    size_t i = 0;
    for (; i + 32 <= rowBytes; i += 32) {
      uint64_t w[4];
      std::memcpy(w, row + i, sizeof w);
      for (int k = 0; k < 4; ++k) lanes[k] = Round(lanes[k], w[k]);
    }
    for (; i + 4 <= rowBytes; i += 4) {
      uint32_t w;
      std::memcpy(&w, row + i, sizeof w);
      tail = Round(tail, w);
    }
  }
  uint64_t h = Rotl(lanes[0], 1) + Rotl(lanes[1], 7) + Rotl(lanes[2], 12) + Rotl(lanes[3], 18);
  // The size is mixed in because the lanes alone cannot see it: 8 x 2 and 16 x 1 surfaces with the
  // same pixels feed them the same blocks.
  h = Round(h, tail) ^ (static_cast<uint64_t>(record.width) << 32 | static_cast<uint32_t>(record.height));
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

// Hashes the whole surface, so call it once the pixels are final; a later change makes
// StillRebuildExact fail.
void MarkRebuildExact(SurfaceRecord& record, const SurfaceHistoryEntry& history) {
  record.rebuildHistory = history;
  record.rebuildPixelHash = SurfacePixelHash(record);
  record.rebuildKnown = true;
}

void MarkRebuildExact(int slot) {
  SurfaceRecord* record = SurfaceSlot(slot);
  const SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  if (record && entry) MarkRebuildExact(*record, *entry);
}

// Looks at the pixels only. Whether the history still matches is a separate question for
// SameRebuild. The flag is tested first, which spares the hash for surfaces never marked.
bool StillRebuildExact(const SurfaceRecord& record) {
  return record.rebuildKnown && SurfacePixelHash(record) == record.rebuildPixelHash;
}

SurfaceRecord* AllocSurfaceRecord() {
  SurfaceRecord* record = new (std::nothrow) SurfaceRecord{};
  if (record) NoteSurfaceWrite(*record);
  return record;
}

SurfaceRecord* CreateSurfaceRecord(int32_t width, int32_t height, uint32_t flags) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t pitch = int64_t{width} * 4;
  const int64_t byteSize = pitch * height;
  // byteSize is held in an int32_t. 23170 x 23170 takes 2147395600 bytes and passes; 23171 x 23171
  // would take 2147580964 and gives null.
  if (byteSize > INT32_MAX) return nullptr;
  SurfaceRecord* record = AllocSurfaceRecord();
  if (!record) return nullptr;
  // Zero-filled whatever the kind: nothing of a freed surface shows through.
  // calloc, so a large block comes as fresh zero pages, touched only when
  // drawn: start-up makes several page-sized surfaces before its first frame.
  record->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(byteSize), 1));
  if (!record->pixels) {
    delete record;
    return nullptr;
  }
  record->flags = NormaliseFlags(flags);
  record->width = width;
  record->height = height;
  record->pitch = static_cast<int32_t>(pitch);
  record->byteSize = static_cast<int32_t>(byteSize);
  record->allocatedWidth = record->pitch / 4;
  record->allocatedHeight = height;
  record->bitsPerPixel = 32;
  record->bytesPerPixel = 4;
  record->colourKey = kNoColourKey;
  return record;
}

// Each block goes back the way it was made: cells and backup by delete[], the calloc pixels by
// free, the record by delete. A table that was only attached is left to its owner.
int FreeSurfaceRecord(SurfaceRecord* record) {
  if (!record) return 0;
  if (record->ownerFlags & kOwnsCells) delete[] record->cells;
  FreeBackup(*record);
  std::free(record->pixels);
  delete record;
  return 1;
}

int CreateSurfaceSlot(int slot, int32_t width, int32_t height, uint32_t flags) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return 0;
  // Freed before the parts are counted, because freeing clears them; counting first would spoil
  // the comparison below. The old surface is gone even when the new one cannot be made.
  FreeSurfaceSlot(slot);
  const SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  const int32_t partsBefore = entry ? entry->partCount : 0;
  if (!StoreSurfaceSlot(slot, CreateSurfaceRecord(width, height, flags))) return 0;
  // A blank surface is what its own part rebuilds, once that part is in.
  if (entry && entry->partCount == partsBefore + 1) MarkRebuildExact(slot);
  return 1;
}

// Takes over the record on every path. It must not be the one the slot already holds, since that
// is freed first.
int StoreSurfaceSlot(int slot, SurfaceRecord* record) {
  if (slot < 0 || slot >= kSurfaceSlotCount) {
    FreeSurfaceRecord(record);
    return 0;
  }
  FreeSurfaceSlot(slot);
  if (!record) return 0;
  // Stored before the append, which looks the record up through the slot to clear its
  // rebuildKnown.
  State().slots[slot] = record;
  AppendSurfaceHistoryPart(slot, BlankSurfacePart(*record), 0);
  return 1;
}

int FreeSurfaceSlot(int slot) {
  SurfaceRecord* record = SurfaceSlot(slot);
  // An empty slot returns before the history is touched, so a listed slot whose record has been
  // taken out keeps its parts.
  if (!record) return 0;
  FreeSurfaceRecord(record);
  State().slots[slot] = nullptr;
  ClearSurfaceHistoryParts(slot);
  return 1;
}

// No blank part is recorded here, unlike StoreSurfaceSlot, and IsSurfaceValid answers 0 until
// pixels are attached.
int ResetSurfaceSlot(int slot) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return 0;
  FreeSurfaceSlot(slot);
  SurfaceRecord* record = AllocSurfaceRecord();
  if (!record) return 0;
  State().slots[slot] = record;
  return 1;
}

SurfaceRecord* SurfaceSlot(int slot) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return nullptr;
  return State().slots[slot];
}

// The caller owns the record until it is put back. Meanwhile the slot looks empty to every lookup.
SurfaceRecord* TakeSurfaceSlot(int slot) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return nullptr;
  SurfaceRecord* record = State().slots[slot];
  State().slots[slot] = nullptr;
  return record;
}

void PutSurfaceSlot(int slot, SurfaceRecord* record) {
  if (slot < 0 || slot >= kSurfaceSlotCount) {
    FreeSurfaceRecord(record);
    return;
  }
  // Frees the record directly rather than through FreeSurfaceSlot, which would clear the history
  // parts. Putting back the record the slot already holds would leave a freed pointer in it.
  FreeSurfaceRecord(State().slots[slot]);
  State().slots[slot] = record;
}

int IsSurfaceValid(int slot) {
  const SurfaceRecord* record = SurfaceSlot(slot);
  return record && record->pixels ? 1 : 0;
}

// Surfaces are plain memory, so there is nothing to lock: the lock argument is ignored and
// unlocking returns the pointer too.
uint8_t* LockSurfaceRecord(SurfaceRecord* record, int /*lock*/) { return record ? record->pixels : nullptr; }

uint8_t* LockSurfaceSlot(int slot, int lock) { return LockSurfaceRecord(SurfaceSlot(slot), lock); }

int FillSurface(int slot, const Rect* rect, uint32_t colour) {
  SurfaceRecord* record = SurfaceSlot(ResolvePageSlot(slot));
  if (!record || !record->pixels) return 0;
  if (record->bytesPerPixel != 4) return 1;
  Rect area{0, 0, record->width, record->height};
  if (rect) {
    // On an 800 x 600 surface {-10, 5, 20, 700} becomes {0, 5, 20, 600}.
    area.left = std::max(rect->left, 0);
    area.top = std::max(rect->top, 0);
    area.right = std::min(rect->right, record->width);
    area.bottom = std::min(rect->bottom, record->height);
  }
  // Nothing left to fill counts as success, and the generation stays since no pixel changed.
  if (area.left >= area.right || area.top >= area.bottom) return 1;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(record->pixels + static_cast<ptrdiff_t>(y) * record->pitch);
    std::fill(row + area.left, row + area.right, colour);
  }
  NoteSurfaceWrite(*record);
  return 1;
}

// There is no upper limit, so the table must end with a cell of zero width or height. Widths 32,
// 32, 0 with nonzero heights count as 2.
int CountSurfaceCells(const SurfaceCell* cells) {
  if (!cells) return 0;
  int count = 0;
  while (cells[count].width != 0 && cells[count].height != 0) ++count;
  return count;
}

int SetSurfaceCells(int slot, SurfaceCell* cells, int copy) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  if (!copy) {
    // Drops any owned table and its ownership bit first. The attached table must therefore not be
    // the one this record owns, and it has to outlive its use here.
    FreeSurfaceCells(slot);
    record->cells = cells;
    return 1;
  }
  if (!cells || cells[0].width == 0) return 0;
  const int count = CountSurfaceCells(cells);
  if (count == 0) return 0;
  // One zero cell more than counted, so the owned table stays terminated
  // for whoever counts it again.
  auto* owned = new (std::nothrow) SurfaceCell[static_cast<size_t>(count) + 1]{};
  if (!owned) return 0;
  std::copy(cells, cells + count, owned);
  // The old table goes only after the copy is complete, so cells may point at the record's current
  // table, and a failed allocation leaves that table in place.
  FreeSurfaceCells(slot);
  record->cells = owned;
  record->ownerFlags |= kOwnsCells;
  return 1;
}

int FreeSurfaceCells(int slot) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  if (record->ownerFlags & kOwnsCells) delete[] record->cells;
  record->ownerFlags &= ~kOwnsCells;
  record->cells = nullptr;
  return 1;
}

int SetSurfaceName(int slot, const char* name) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  SetSurfaceRecordName(*record, name);
  return 1;
}

void SetSurfaceRecordName(SurfaceRecord& record, const char* name) {
  // Clearing whole buffers first guarantees the end zero, as strncpy stops one byte short and adds
  // none to a name that fills its limit. A 40-character name keeps 31 characters in name and all
  // 40 in wholeName. The argument must not point into these buffers.
  std::memset(record.name, 0, sizeof record.name);
  std::memset(record.wholeName, 0, sizeof record.wholeName);
  if (!name) return;
  std::strncpy(record.name, name, sizeof record.name - 1);
  std::strncpy(record.wholeName, name, sizeof record.wholeName - 1);
}

// The pointer leads into the record, so it holds only until the slot is freed or renamed.
const char* SurfaceName(int slot) {
  const SurfaceRecord* record = SurfaceSlot(slot);
  return record ? record->name : "";
}

const char* SurfaceWholeName(int slot) {
  const SurfaceRecord* record = SurfaceSlot(slot);
  return record ? record->wholeName : "";
}

int SetSurfaceMode(int slot, uint32_t mode) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  record->mode = mode;
  return 1;
}

uint32_t SurfaceMode(int slot) {
  const SurfaceRecord* record = SurfaceSlot(slot);
  return record ? record->mode : 0;
}

// Other bits stay as they are. The kind bits share this word and steer backup and restore.
int SetSurfaceFlagBits(int slot, uint32_t bits) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  record->flags |= bits;
  return 1;
}

int ClearSurfaceFlagBits(int slot, uint32_t bits) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  record->flags &= ~bits;
  return 1;
}

int BackupSurface(int slot) {
  if (!IsSurfaceValid(slot)) return 0;
  SurfaceRecord& record = *SurfaceSlot(slot);
  if (IsHeapKind(record)) return 1;
  const size_t rowBytes = static_cast<size_t>(record.width) * static_cast<size_t>(record.bytesPerPixel);
  // Allocated before anything is released, so a failure leaves the surface and any earlier backup
  // untouched.
  auto* backup = new (std::nothrow) uint8_t[rowBytes * static_cast<size_t>(record.height)]{};
  if (!backup) return 0;
  for (int32_t y = 0; y < record.height; ++y) {
    std::memcpy(backup + rowBytes * static_cast<size_t>(y), record.pixels + static_cast<ptrdiff_t>(y) * record.pitch,
                rowBytes);
  }
  FreeBackup(record);
  BackupOf(record) = backup;
  std::free(record.pixels);
  // With null pixels the slot is no longer valid, so drawing fails and a second backup returns 0
  // instead of replacing the first.
  record.pixels = nullptr;
  return 1;
}

int RestoreSurface(int slot) {
  SurfaceRecord* live = SurfaceSlot(slot);
  if (!live || !BackupOf(*live)) return 0;
  if (IsHeapKind(*live)) return 1;
  const bool directDraw = !(live->flags & kSurfaceDib);
  // NormaliseFlags would turn a surface with no kind bit into a DIB, so the request bit is put
  // back: 0x800 goes in as 0x40000800 and comes out as 0x800.
  const uint32_t flags = directDraw ? live->flags | kSurfaceDirectDrawRequest : live->flags;
  // Made before the old record goes: when it cannot be, the slot keeps its
  // record with the backup, so nothing of the picture is lost.
  SurfaceRecord* fresh = CreateSurfaceRecord(live->width, live->height, flags);
  if (!fresh) return 0;
  const size_t rowBytes = static_cast<size_t>(live->width) * static_cast<size_t>(live->bytesPerPixel);
  for (int32_t y = 0; y < live->height; ++y) {
    std::memcpy(fresh->pixels + static_cast<ptrdiff_t>(y) * fresh->pitch,
                BackupOf(*live) + rowBytes * static_cast<size_t>(y), rowBytes);
  }
  // The ownership bit must travel with the table pointer, or an owned table would never be freed.
  fresh->ownerFlags = live->ownerFlags;
  fresh->cells = live->cells;
  fresh->colourKey = live->colourKey;
  // The same picture as before: SChk with its file and the script's SMode
  // word must answer as they did before the display was made again.
  fresh->mode = live->mode;
  std::memcpy(fresh->name, live->name, sizeof fresh->name);
  std::memcpy(fresh->wholeName, live->wholeName, sizeof fresh->wholeName);
  if (platform::FaultIs(platform::Fault::kRecreationLosesNames)) fresh->name[0] = fresh->wholeName[0] = '\0';
  // The same pixels: what they rebuild stays known.
  fresh->rebuildKnown = live->rebuildKnown;
  fresh->rebuildPixelHash = live->rebuildPixelHash;
  fresh->rebuildHistory = live->rebuildHistory;
  // The cell table moves to the new record; the backup goes with the old.
  live->cells = nullptr;
  // Without this, freeing the old record would delete the table the new one now points at.
  live->ownerFlags = 0;
  // Frees the old record and its backup. For a listed slot with recording on, this also restarts
  // the history with a blank part and clears the rebuildKnown just copied; with recording off both
  // survive.
  return StoreSurfaceSlot(slot, fresh);
}

int& PageIndex() { return State().pageIndex; }

// At page index 1 the two page names swap: 1001 gives 1002 and 1002 gives 1001. 1004 and 1005
// ignore the index. The result is not range-checked here.
int ResolvePageSlot(int slot) {
  switch (slot) {
    case kDrawPageSlot: return kDrawPageSlot + PageIndex();
    case kSecondPageSlot: return kSecondPageSlot - PageIndex();
    case 1004: return kDrawPageSlot;
    case 1005: return kSecondPageSlot;
    default: return slot;
  }
}

int ClipRectPair(Rect& moved, Rect& clipped, const Rect* clip) {
  Rect bounds = kScreenBounds;
  if (clip) {
    bounds = *clip;
  } else if (const SurfaceRecord* primary = SurfaceSlot(kPrimarySurfaceSlot)) {
    bounds = {0, 0, primary->width, primary->height};
  }
  if (clipped.left < bounds.left) {
    // Both rectangles lose the same strip, one to one with no scaling. If clipped starts at -10
    // and the bound is 0, moved.left goes up by 10, so the pair still lines up.
    MoveEdge(moved.left, int64_t{bounds.left} - clipped.left);
    clipped.left = bounds.left;
  }
  if (clipped.top < bounds.top) {
    MoveEdge(moved.top, int64_t{bounds.top} - clipped.top);
    clipped.top = bounds.top;
  }
  if (clipped.right > bounds.right) {
    MoveEdge(moved.right, int64_t{bounds.right} - clipped.right);
    clipped.right = bounds.right;
  }
  if (clipped.bottom > bounds.bottom) {
    MoveEdge(moved.bottom, int64_t{bounds.bottom} - clipped.bottom);
    clipped.bottom = bounds.bottom;
  }
  // Both rectangles have been changed even when the answer is 0. A clipped span of 900 to 950
  // against 800 ends as 900 to 800, which counts as empty.
  return clipped.left < clipped.right && clipped.top < clipped.bottom ? 1 : 0;
}

void ResetSurfaceTable() {
  // Freeing slot by slot also clears the parts of the listed surfaces it frees; their history
  // entries stay listed.
  for (int slot = 0; slot < kSurfaceSlotCount; ++slot) FreeSurfaceSlot(slot);
  State().pageIndex = 0;
}

}  // namespace emaki
