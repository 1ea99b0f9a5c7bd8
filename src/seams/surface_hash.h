// The state digest's hash of a surface's pixels.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

uint64_t PixelHash(const SurfaceRecord& record);
// The same for the record in `slot`, hashed again only when its pixels
// changed since the last ask: kept by the record, its pixel buffer and
// shape, and its write generation, which every writer of the pixels renews
// (a generation is never given twice in a run).
uint64_t SlotPixelHash(int slot, const SurfaceRecord& record);
// How many times SlotPixelHash has hashed a surface (not counting the test
// build's check of a kept hash), for tests.
uint64_t SlotHashesMade();
// Every kept hash forgotten (a second play in one process).
void ForgetSurfaceHashes();

}  // namespace emaki
