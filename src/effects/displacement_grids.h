// Displacement grids in effect data slots: one (dx, dy) pair per node of a
// lattice of 16 x 16-pixel blocks, set entry by entry or by generators
// (waves, scatter, ripples, swirls, lenses, bulges, a plane in perspective),
// read by the mesh warp.
#pragma once

#include <cstdint>

#include "effects/effect_blocks.h"

namespace emaki {

// Grid generator modes of PDiv16Auto.
enum GridMode : int32_t {
  kGridWave = 0,
  kGridScatter = 1,
  kGridRipple = 16,
  kGridSwirl = 17,
  kGridSwirlToo = 18,
  kGridLens = 19,
  kGridBulge = 20,
  kGridPlane = 128,
};

// Entry modes of PDiv16Set: polar, polar offset; any other stores (dx, dy).
inline constexpr int32_t kGridEntryPolar = 16;
inline constexpr int32_t kGridEntryPolarOffset = 32;

// Takes the slot for columns x rows entries, all (0, 0), with both counts
// cut to 16 bits in the header. Negative counts fail like an allocation
// without memory (size recorded, no block). The block, or null.
uint8_t* AllocDisplacementGrid(int32_t slot, int32_t columns, int32_t rows);

// Writes entry (column, row) in the given mode; false, with nothing
// written, when the slot holds no grid or no such entry.
bool SetGridEntry(int32_t slot, int32_t column, int32_t row, int32_t mode, int32_t dx, int32_t dy, int32_t angle,
                  int32_t radius);

// Reads entry (column, row); false outside the grid.
bool GetGridEntry(int32_t slot, int32_t column, int32_t row, int16_t* dx, int16_t* dy);

// Fills every entry with the generator of `mode` from p[0..11] = p3..p14.
// Unknown modes, and modes whose division by a parameter would be by zero
// (ripple wavelength, swirl radius at 0 or below, bulge period), leave the
// grid as it is.
void FillDisplacementGrid(int32_t slot, int32_t mode, const int32_t (&p)[12]);

}  // namespace emaki
