#include "display/surface/surface_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

namespace emaki {
namespace {

// The primary surface is always the 800 x 600 client area.
constexpr Rect kScreenBounds{0, 0, 800, 600};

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

uint32_t NormaliseFlags(uint32_t flags) {
  if (flags & kSurfaceDirectDrawRequest) return flags & ~kSurfaceDirectDrawRequest;
  if (!(flags & (kSurfaceHeap | kSurfaceDib))) return flags | kSurfaceDib;
  return flags;
}

}  // namespace

SurfaceRecord* AllocSurfaceRecord() { return new (std::nothrow) SurfaceRecord{}; }

SurfaceRecord* CreateSurfaceRecord(int32_t width, int32_t height, uint32_t flags) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t pitch = int64_t{width} * 4;
  const int64_t byteSize = pitch * height;
  if (byteSize > INT32_MAX) return nullptr;
  SurfaceRecord* record = AllocSurfaceRecord();
  if (!record) return nullptr;
  record->pixels = new (std::nothrow) uint8_t[static_cast<size_t>(byteSize)];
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

int FreeSurfaceRecord(SurfaceRecord* record) {
  if (!record) return 0;
  if (record->ownerFlags & 0x80000000u) delete[] record->cells;
  delete[] record->pixels;
  delete record;
  return 1;
}

int CreateSurfaceSlot(int slot, int32_t width, int32_t height, uint32_t flags) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return 0;
  FreeSurfaceSlot(slot);
  SurfaceRecord* record = CreateSurfaceRecord(width, height, flags);
  if (!record) return 0;
  State().slots[slot] = record;
  return 1;
}

int FreeSurfaceSlot(int slot) {
  SurfaceRecord* record = SurfaceSlot(slot);
  if (!record) return 0;
  FreeSurfaceRecord(record);
  State().slots[slot] = nullptr;
  return 1;
}

SurfaceRecord* SurfaceSlot(int slot) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return nullptr;
  return State().slots[slot];
}

int IsSurfaceValid(int slot) {
  const SurfaceRecord* record = SurfaceSlot(slot);
  return record && record->pixels ? 1 : 0;
}

uint8_t* LockSurfaceRecord(SurfaceRecord* record, int /*lock*/) { return record ? record->pixels : nullptr; }

uint8_t* LockSurfaceSlot(int slot, int lock) { return LockSurfaceRecord(SurfaceSlot(slot), lock); }

int& PageIndex() { return State().pageIndex; }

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
  return clipped.left < clipped.right && clipped.top < clipped.bottom ? 1 : 0;
}

void ResetSurfaceTable() {
  for (int slot = 0; slot < kSurfaceSlotCount; ++slot) FreeSurfaceSlot(slot);
  State().pageIndex = 0;
}

}  // namespace emaki
