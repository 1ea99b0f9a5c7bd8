// Palettes in effect data slots: lists of 32-bit colours 0xAARRGGBB stored
// as bytes B, G, R, A, loaded from headerless files or set by the script.
#pragma once

#include <cstdint>
#include <string_view>

namespace emaki {

// How a new colour is combined with a palette entry.
enum PaletteOperation : int32_t {
  kPaletteStore = 0,  // and every value not listed: the colour as given
  kPaletteMix = 1,
  kPaletteAdd = 2,
  kPaletteSubtract = 3,
};

// The entry after combining `colour` into `old` at `level` (not clamped);
// the three blending operations store alpha 0.
uint32_t CombinePaletteColour(uint32_t old, uint32_t colour, int32_t operation, int32_t level);

// Takes the slot for `count` colours, all 0; the block, or null (count 0 or
// below, too large, or out of memory).
uint8_t* AllocPaletteSlot(int32_t slot, int32_t count);

// Loads a palette file (kind Graph) into the slot; the count goes to
// `outCount` when given. Null on failure, with the slot left as it was and
// "Palette Load Error:[name]" in the debug log.
uint8_t* LoadPaletteSlot(int32_t slot, std::string_view name, int32_t* outCount);

// Whole colours the slot's block holds; 0 for an empty slot.
int32_t PaletteColourCount(int32_t slot);
// Entry `index`, or false when the slot has no such entry.
bool GetPaletteColour(int32_t slot, int32_t index, uint32_t* out);

// Combine one entry; an index outside the palette changes nothing.
void SetPaletteColour(int32_t slot, int32_t index, uint32_t colour, int32_t operation, int32_t level);
// The same on every entry i with ((i & mask) | setBits) == match.
void SetPaletteGroup(int32_t slot, uint32_t mask, uint32_t setBits, uint32_t match, uint32_t colour, int32_t operation,
                     int32_t level);

}  // namespace emaki
