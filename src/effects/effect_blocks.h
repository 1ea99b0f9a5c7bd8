// Views of the slot layouts that the commands write and the extended-draw
// effects read: the displacement grid, the raster table and the parameter
// map. A view reads whatever block the slot holds as its own layout (the
// slot does not say which family filled it); it is empty only without a
// block, and every accessor is bounded by the block's size, so a reader
// never trusts a count the script wrote.
#pragma once

#include <cstdint>

#include "effects/effect_slots.h"

namespace emaki {

inline int16_t BlockWord(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline void PutBlockWord(uint8_t* p, int32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Header of columns and rows (16 bits each, read unsigned), then (dx, dy)
// pairs row by row.
inline constexpr uint32_t kGridHeaderBytes = 4;
inline constexpr uint32_t kGridEntryBytes = 4;

struct DisplacementGridView {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int32_t columns = 0;
  int32_t rows = 0;

  explicit operator bool() const { return data != nullptr; }
  // Entry (c, r) of the header's lattice, and inside the block.
  bool Holds(int64_t c, int64_t r) const {
    if (c < 0 || r < 0 || c >= columns || r >= rows) return false;
    return kGridHeaderBytes + (r * columns + c + 1) * int64_t{kGridEntryBytes} <= size;
  }
  // Only for entries that Holds.
  uint8_t* EntryAt(int64_t c, int64_t r) const { return data + kGridHeaderBytes + (r * columns + c) * kGridEntryBytes; }
  int16_t Dx(int64_t c, int64_t r) const { return BlockWord(EntryAt(c, r)); }
  int16_t Dy(int64_t c, int64_t r) const { return BlockWord(EntryAt(c, r) + 2); }
};

inline DisplacementGridView OpenDisplacementGrid(int32_t slot) {
  const EffectSlotBlock b = EffectSlotData(slot);
  if (!b.data || b.size < kGridHeaderBytes) return {};
  return {b.data, b.size, static_cast<uint16_t>(BlockWord(b.data)), static_cast<uint16_t>(BlockWord(b.data + 2))};
}

// Three signed 16-bit words a line: dx, dy, key.
inline constexpr uint32_t kRasterLineBytes = 6;
inline constexpr int kRasterColumns = 3;

struct RasterTableView {
  uint8_t* data = nullptr;
  int64_t lines = 0;

  explicit operator bool() const { return data != nullptr; }
  bool Holds(int64_t line) const { return line >= 0 && line < lines; }
  // Only for lines that Holds and columns 0..2.
  int16_t Word(int64_t line, int column) const { return BlockWord(data + line * kRasterLineBytes + 2 * column); }
  void SetWord(int64_t line, int column, int32_t value) const {
    PutBlockWord(data + line * kRasterLineBytes + 2 * column, value);
  }
};

inline RasterTableView OpenRasterTable(int32_t slot) {
  const EffectSlotBlock b = EffectSlotData(slot);
  if (!b.data) return {};
  return {b.data, b.size / kRasterLineBytes};
}

// Entries of 8 bytes: three zero bytes, alpha, dx, dy; entry (i, j, k) at
// index (i << (b + c)) | (j << c) | k.
inline constexpr uint32_t kParameterEntryBytes = 8;

struct ParameterMapView {
  const uint8_t* data = nullptr;
  int64_t entries = 0;

  explicit operator bool() const { return data != nullptr; }
  bool Holds(int64_t index) const { return index >= 0 && index < entries; }
  // Only for entries that Holds.
  uint8_t Alpha(int64_t index) const { return data[index * kParameterEntryBytes + 3]; }
  int16_t Dx(int64_t index) const { return BlockWord(data + index * kParameterEntryBytes + 4); }
  int16_t Dy(int64_t index) const { return BlockWord(data + index * kParameterEntryBytes + 6); }
};

inline ParameterMapView OpenParameterMap(int32_t slot) {
  const EffectSlotBlock b = EffectSlotData(slot);
  if (!b.data) return {};
  return {b.data, b.size / kParameterEntryBytes};
}

}  // namespace emaki
