// The surface table: every picture, work surface, cursor sheet and display
// page is a surface in one fixed table, named by its slot number. Surfaces are
// plain 32-bit memory on this port, whatever kind the flags ask for.
#pragma once

#include <cstdint>

#include "display/surface/surface_history.h"

namespace emaki {

inline constexpr int kSurfaceSlotCount = 1008;
inline constexpr int kWorkSurfaceSlot = 997;
inline constexpr int kPrimarySurfaceSlot = 1000;
inline constexpr int kDrawPageSlot = 1001;
inline constexpr int kSecondPageSlot = 1002;
inline constexpr uint32_t kNoColourKey = 0xFFFFFF;

// Left, top, right, bottom; right and bottom exclusive.
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  bool operator==(const Rect&) const = default;
};

enum SurfaceFlags : uint32_t {
  kSurfaceHeap = 0x80000000u,
  kSurfaceDirectDrawRequest = 0x40000000u,
  kSurfaceDib = 0x20000000u,
  kSurfaceVideoMemory = 0x4000u,
  kSurfaceSystemMemory = 0x800u,
  kSurfaceQueued = 0x10000u,
  kSurfaceLoaded = 0x20000u,
  kSurfaceLoadFailed = 0x40000u,
};

// One frame of a sheet: source x, y, width, height, origin x, y.
struct SurfaceCell {
  int32_t sourceX;
  int32_t sourceY;
  int32_t width;
  int32_t height;
  int32_t originX;
  int32_t originY;
};

struct SurfaceRecord {
  uint32_t flags;
  uint32_t mode;  // the script's SMode word; never interpreted here
  char name[32];
  // The name uncut (to a path's 259 bytes), for finding the file again: a
  // stamp cut to 31 bytes names no file.
  char wholeName[260];
  int32_t width;
  int32_t height;
  int32_t allocatedWidth;
  int32_t allocatedHeight;
  int32_t bitsPerPixel;
  int32_t bytesPerPixel;
  int32_t pitch;
  int32_t byteSize;
  uint32_t colourKey;
  uint32_t ownerFlags;  // bit 31: the cell table is freed with the record
  SurfaceCell* cells;
  uint8_t* pixels;  // top-left pixel
  void* systemHandle;
  // A new value, never given before in the run, at every change of the
  // pixels: what is made from them holds while the generation stays.
  uint64_t writeGeneration;
  // The pixels as the page snapshot's rebuild of the slot's history would
  // make them: the history they were made by and their hash. A load keeps
  // a listed surface that still matches both instead of decoding it again.
  bool rebuildKnown;
  uint64_t rebuildPixelHash;
  SurfaceHistoryEntry rebuildHistory;
};

// A zero-filled record, or null.
SurfaceRecord* AllocSurfaceRecord();
// A record with its pixel buffer (not zero-filled), or null.
SurfaceRecord* CreateSurfaceRecord(int32_t width, int32_t height, uint32_t flags);
// 0 for null, else 1.
int FreeSurfaceRecord(SurfaceRecord* record);

// Frees the slot, then stores a new record; 1, or 0 (slot left empty).
int CreateSurfaceSlot(int slot, int32_t width, int32_t height, uint32_t flags);
// Frees the slot, then stores a record made outside the table (taking it
// over) with the blank-surface part, as CreateSurfaceSlot does with the one
// it makes; 1, or 0 for a null record (slot left empty) or a slot outside
// the table (the record is freed).
int StoreSurfaceSlot(int slot, SurfaceRecord* record);
// 0 when the slot was empty.
int FreeSurfaceSlot(int slot);
// Frees the slot and stores an empty record (no pixels) for the display code
// to fill; 1, or 0 when no memory or the slot is outside the table.
int ResetSurfaceSlot(int slot);
// Every writer of a record's pixels says so, once it has written (the
// renderer for its destination, fills, loads, filters, text); a new record
// starts with a generation of its own. Safe from any thread.
void NoteSurfaceWrite(SurfaceRecord& record);
void NoteSurfaceWrite(int slot);

// A 64-bit hash of the record's pixels (width x height, 4 bytes each).
uint64_t SurfacePixelHash(const SurfaceRecord& record);
// The record's pixels are what a rebuild of `history` makes (the writer of
// the history's last part says so, or the rebuild itself).
void MarkRebuildExact(SurfaceRecord& record, const SurfaceHistoryEntry& history);
// The same for a listed slot, with its entry as it stands; nothing for a
// slot that is not listed (or while recording is off).
void MarkRebuildExact(int slot);
// True when the pixels are still those MarkRebuildExact saw.
bool StillRebuildExact(const SurfaceRecord& record);
// The slot's record; null for an empty slot or a number outside the table.
SurfaceRecord* SurfaceSlot(int slot);
// The slot's record handed out and the slot left empty (no history part
// is touched), for an operation that borrows the slot for a moment; null for
// an empty slot. PutSurfaceSlot frees what the slot holds then stores the
// record back (null leaves it empty).
SurfaceRecord* TakeSurfaceSlot(int slot);
void PutSurfaceSlot(int slot, SurfaceRecord* record);
// 1 when the slot holds a surface with pixels.
int IsSurfaceValid(int slot);
// Lock 1 or unlock 0; the pixel pointer, null for an empty slot.
uint8_t* LockSurfaceRecord(SurfaceRecord* record, int lock);
uint8_t* LockSurfaceSlot(int slot, int lock);

// Sets every pixel of the rectangle (null: the whole surface) to the colour;
// pages resolved. Only 32-bit surfaces are filled, other depths give 1
// untouched. The rectangle is kept inside the surface. 0 for an empty slot.
int FillSurface(int slot, const Rect* rect, uint32_t colour);

// The leading cells whose width and height are both nonzero.
int CountSurfaceCells(const SurfaceCell* cells);
// With `copy` the counted cells are copied into a table the record owns (a
// first cell of width 0 or a count of 0 fails); without it the pointer is
// attached as given and not owned. 1 or 0.
int SetSurfaceCells(int slot, SurfaceCell* cells, int copy);
// Frees an owned table and detaches it; 0 for an empty slot.
int FreeSurfaceCells(int slot);

// The name of the picture last loaded into the slot, cut to 31 bytes, and
// kept whole beside; an empty string clears it. 0 for an empty slot.
int SetSurfaceName(int slot, const char* name);
void SetSurfaceRecordName(SurfaceRecord& record, const char* name);
// The stamped name; "" for an empty slot.
const char* SurfaceName(int slot);
// The name as it was stamped, uncut; "" for an empty slot.
const char* SurfaceWholeName(int slot);
// The script's mode word, stored and read as given; 0 for an empty slot.
int SetSurfaceMode(int slot, uint32_t mode);
uint32_t SurfaceMode(int slot);
// The loader's state bits (kSurfaceQueued, kSurfaceLoaded, kSurfaceLoadFailed).
int SetSurfaceFlagBits(int slot, uint32_t bits);
int ClearSurfaceFlagBits(int slot, uint32_t bits);

// Around a display re-creation: the pixels of a DIB or DirectDraw record
// move into a packed heap backup (held in systemHandle) and come back into a
// freshly created surface of the same size and kind. Heap records keep their
// pixels. Backup: 1, or 0 when the slot is not valid or no memory. Restore:
// 1, or 0 when the slot is empty, has no backup or cannot be re-created
// (the record stays as it was, backup and all). The restored record keeps
// the name (stamp and whole) and the mode word: it holds the same picture.
int BackupSurface(int slot);
int RestoreSurface(int slot);

// 0 or 1; the frame step keeps it at 0 so 1001 is the drawing page.
int& PageIndex();
// Page names: 1001 -> 1001 + PageIndex, 1002 -> 1002 - PageIndex,
// 1004 -> 1001, 1005 -> 1002; other numbers stay.
int ResolvePageSlot(int slot);

// Clips `clipped` against `clip` (null: the primary surface's bounds) and
// moves `moved`'s edges by the same amounts; nonzero when `clipped` is not
// empty afterwards.
int ClipRectPair(Rect& moved, Rect& clipped, const Rect* clip);

// Frees every slot and sets PageIndex to 0 (tests, shutdown).
void ResetSurfaceTable();

}  // namespace emaki
