// Data tables: numbered tables of fixed-size elements with one or more
// dimensions, the first index running fastest, kept in the effect data
// slots (they share the 32 numbers with palettes, grids and maps). Created
// empty or loaded from a text table in Dat\; scripts read and write them
// word by word through FreeDBCtrl, the motion runner reads its placement
// rows. Never saved.
//
// Block: user value, element bytes, dimension count n, n dimensions (32-bit
// little-endian words), then the elements.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace emaki {

struct OperandCursor;

inline constexpr uint32_t kFreeDBHeaderBytes = 12;

// Releases the slot's block (whatever kind filled it); 1 when there was one.
int FreeDBFree(int32_t slot);

// A zero-filled table: the element size raised to a multiple of 4. Sizes
// are computed in 64 bits: a negative size, an element count past 31 bits
// or a block past the slot limit gives null (the old block is released only
// when the request itself was sound).
uint8_t* FreeDBCreate(int32_t slot, int32_t userValue, int32_t elementBytes, std::span<const int32_t> dimensions);

// The element at the indices (one per dimension; missing ones count as 0),
// or null when the slot holds no data table or an index is negative or not
// below its dimension. No dimensions: the first element.
uint8_t* FreeDBElement(int32_t slot, std::span<const int32_t> indices);
// Bytes of one element and the dimension count; 0 without a data table.
uint32_t FreeDBElementBytes(int32_t slot);
uint32_t FreeDBDimensionCount(int32_t slot);

// Loads the text table `name` (kind Dat) with the column format. The first
// n - 1 dimensions are given; the last is computed from the rows (padded to
// a multiple of the others by repeating the last row) and written back.
// Null when the file is missing or unreadable ("GLine Load Error:[name]" to
// the data log, slot unchanged), when a given dimension is below 1 (slot
// unchanged), when no row was read (slot released) or the block does not
// fit the slot limit.
uint8_t* FreeDBLoadText(int32_t slot, std::string_view name, int32_t userValue, std::string_view format,
                        std::span<int32_t> dimensions);

void FreeDBCtrl(OperandCursor* cursor);
void BindDataTableCommands();

}  // namespace emaki
