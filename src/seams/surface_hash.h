// The state digest's hash of a surface's pixels.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

uint64_t PixelHash(const SurfaceRecord& record);

}  // namespace emaki
