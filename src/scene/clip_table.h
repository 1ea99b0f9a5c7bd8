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

// Entry 0 (0, 0, 800, 600), count 1.
void ResetClipTable();

}  // namespace emaki
