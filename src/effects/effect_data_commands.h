// The script commands of the palettes and lookup tables. None yields, writes
// the result flags or tests the replay gate, so they also run while a past
// page is replayed.
#pragma once

namespace emaki {

struct OperandCursor;

// Binds PalAlloc to LTblSet2 and the grid, raster and map families; after
// ResetCommandHandlers.
void BindEffectDataCommands();

// The release shared by every kind's free command (operand: slot); the grid
// and raster families bind it to theirs.
void RunSlotRelease(OperandCursor* cursor);

}  // namespace emaki
