// Effect data blocks written byte by byte for the geometry effects' tests:
// grids, raster tables and point lists, laid out as the slot commands lay
// them out, without the commands.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_slots.h"

namespace emaki::test {

inline void PutWord(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A grid of columns x rows entries, all (0, 0).
inline uint8_t* MakeGrid(int slot, int columns, int rows) {
  uint8_t* b = TakeEffectSlot(slot, 4 + 4 * static_cast<uint64_t>(columns) * rows);
  PutWord(b, columns);
  PutWord(b + 2, rows);
  return b;
}
inline void SetGrid(int slot, int c, int r, int dx, int dy) {
  uint8_t* b = EffectSlotData(slot).data;
  const int columns = b[0] | (b[1] << 8);
  uint8_t* e = b + 4 + 4 * (r * columns + c);
  PutWord(e, dx);
  PutWord(e + 2, dy);
}

struct RasterLine {
  int dx, dy, key;
};
inline void MakeRaster(int slot, const std::vector<RasterLine>& lines) {
  uint8_t* b = TakeEffectSlot(slot, 6 * lines.size());
  for (size_t n = 0; n < lines.size(); ++n) {
    PutWord(b + 6 * n, lines[n].dx);
    PutWord(b + 6 * n + 2, lines[n].dy);
    PutWord(b + 6 * n + 4, lines[n].key);
  }
}

struct Point {
  uint32_t flags;
  float x, y;
};
// 24-byte points in a block of any kind: the polyline reads whatever is there.
inline void MakePoints(int slot, const std::vector<Point>& points) {
  uint8_t* b = TakeEffectSlot(slot, 24 * points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    std::memcpy(b + 24 * i, &points[i].flags, 4);
    std::memcpy(b + 24 * i + 4, &points[i].x, 4);
    std::memcpy(b + 24 * i + 8, &points[i].y, 4);
    std::memset(b + 24 * i + 12, 0xEE, 12);
  }
}

}  // namespace emaki::test
