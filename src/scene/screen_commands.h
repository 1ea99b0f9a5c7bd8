// The screen commands: the overlay switch, a full redraw, suspending the
// composition, and a framed box built on a surface from a sheet of parts.
// None takes the replay gate: they act while a past page replays too.
#pragma once

#include <cstdint>

namespace emaki {

// Parts k = 0..15 present where bit 15 - k of the mask is set, taken from
// the sheet in that order; n middle columns and m middle rows.
struct PartsBox {
  int32_t dest;
  int32_t x;
  int32_t y;
  int32_t sheet;
  int32_t sheetX;
  int32_t sheetY;
  int32_t partWidth;
  int32_t partHeight;
  uint32_t mask;
  int32_t middleColumns;
  int32_t middleRows;
};
// 0 when either surface slot is empty.
int BuildPartsBox(const PartsBox& box);

void BindScreenCommands();

}  // namespace emaki
