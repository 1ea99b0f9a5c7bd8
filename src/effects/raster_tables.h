// Raster tables in effect data slots: three signed 16-bit words a pixel line
// (dx, dy, key for the line shift), set line by line or whole columns at a
// time by the generator operations.
#pragma once

#include <cstdint>

#include "effects/effect_blocks.h"

namespace emaki {

// Column operations of RstExAuto, one per byte of its operations word.
enum RasterOperation : int32_t {
  kRasterRamp = 16,
  kRasterSquare = 32,
  kRasterTriangle = 33,
  kRasterSine = 34,
  kRasterNoise = 35,
  kRasterShuffle = 48,
  kRasterBumps = 49,
  kRasterScale = 50,
  kRasterClear = 255,
};

// Takes the slot for `lines` lines, all 0 (none below 1: the slot is left
// empty). The block, or null.
uint8_t* AllocRasterTable(int32_t slot, int32_t lines);

// With renew 0, a raster table of exactly `lines` lines is kept as it is;
// otherwise a new table. Null when no block is left.
uint8_t* AllocRasterTableOrKeep(int32_t slot, int32_t lines, int32_t renew);

// Words of a line; false, nothing written, outside the table.
bool GetRasterLine(int32_t slot, int32_t line, int16_t (&words)[3]);
bool SetRasterLine(int32_t slot, int32_t line, const int32_t (&words)[3]);

// Up to three column operations (bits 0-7 column 0, 8-15 column 1, 16-23
// column 2) over lines first..end-1, with p[0..5] = p5..p10. Lines outside
// the table are passed over.
void ApplyRasterOperations(int32_t slot, int32_t operations, int32_t first, int32_t end, const int32_t (&p)[6]);

}  // namespace emaki
