// Lookup tables in effect data slots: rows of eight signed 32-bit integers,
// from a comma or space separated text file or set by the script.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "effects/effect_slots.h"

namespace emaki {

inline constexpr int kLookupColumns = 8;
inline constexpr int kLookupRowBytes = kLookupColumns * 4;
// Most rows one table holds (the slot's size limit).
inline constexpr uint64_t kMaxLookupRows = kMaxEffectSlotBytes / kLookupRowBytes;

// The rows of a table text, eight values each. A short row and `*` take the
// values of the row above (0 in the first row). Stops at the first zero byte.
// Parses at most `maxRows` rows; `outTooLong` tells when more followed.
std::vector<int32_t> ParseLookupTableText(std::string_view text, uint64_t maxRows = kMaxLookupRows,
                                          bool* outTooLong = nullptr);

// Takes the slot for `rows` rows, all 0; the block, or null.
uint8_t* AllocLookupTable(int32_t slot, int32_t rows);

// Loads a table text (kind Dat) into the slot; the row count goes to
// `outRows` when given. A text without rows empties the slot. Null when the
// file cannot be read or holds too many rows: the slot is left as it was and
// "Table Load Error:[name]" goes to the debug log.
uint8_t* LoadLookupTable(int32_t slot, std::string_view name, int32_t* outRows);

// Whole rows the slot's block holds; 0 for an empty slot.
int32_t LookupTableRows(int32_t slot);
// Value at a row and column, or false outside the table.
bool GetLookupValue(int32_t slot, int32_t row, int32_t column, int32_t* out);
// Stores a value; nothing outside the table.
void SetLookupValue(int32_t slot, int32_t row, int32_t column, int32_t value);

}  // namespace emaki
