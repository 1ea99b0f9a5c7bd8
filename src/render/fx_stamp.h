// Extended-draw effect 15: the object's picture drawn once per entry of a
// stamp list in an effect data slot, each entry giving a position and
// scales, through the core blitters.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kStampEntry = kFirstEffectEntry + 15;
// Entries: flags, x, y, z, priority, three scales (floats), 12 bytes not
// read. z, priority and the third scale do not change the drawing.
inline constexpr uint32_t kStampEntryBytes = 44;
inline constexpr uint32_t kStampSkipped = 0x80000000u;

// P1 the slot of the stamp list (whatever kind filled it), P2 the first
// entry, P3 the count; entries past the slot's block are not read. The
// current draw object is the same after the call as before. 1; 0 without a
// current draw object or source picture.
int FxStampAlongMap(const BlitArgs& args);

}  // namespace emaki
