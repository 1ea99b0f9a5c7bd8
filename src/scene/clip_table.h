// The shared clip rectangles objects select by ClipIndex. Entries are only
// ever appended; entry 0 is the whole screen.
#pragma once

#include <array>
#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

inline constexpr int kClipTableSize = 16;

struct ClipTableRecord {
  std::array<Rect, kClipTableSize> rects;
  int32_t count;
};

ClipTableRecord& ClipTable();
// The entry, or null for an index outside 0..15.
const Rect* ClipTableEntry(int index);

// The entry an object draws with. An index past the count (in 0..15)
// names no rectangle of this run's table: a page restored from a save that
// did not keep the table brings such indices. It draws as entry 0, the
// whole screen, and says so once per object (`objectIndex` -1: silently).
// Null for an index outside 0..15.
const Rect* ClipEntryToDraw(int32_t index, int objectIndex);
// Every object may say it again (after a restore).
void ForgetToldClipIndices();

// Entry 0 (0, 0, 800, 600), count 1.
void ResetClipTable();

}  // namespace emaki
