// The colours and offsets text is drawn with: seven tables of 256 colours
// with the one in use, and the 80 outline offsets.
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

inline constexpr int kTextColourTableCount = 7;
inline constexpr int kTextColourCount = 256;
inline constexpr int kOutlineOffsetCount = 80;

using TextColourTable = std::array<uint32_t, kTextColourCount>;  // 0xAARRGGBB
std::array<TextColourTable, kTextColourTableCount>& TextColourTables();
int32_t& ActiveTextPalette();
// The active table's colour; false for an index outside 0-255 (nothing is
// drawn with it) or a palette number outside the seven.
bool TextColour(int32_t index, uint32_t* out);

struct OutlineOffset {
  int32_t dx;
  int32_t dy;
  bool operator==(const OutlineOffset&) const = default;
};
// Rings of distance 1 to 4, each starting at (r, r), the lower right, and
// going up the right side, left along the top, down the left side and right
// along the bottom.
const std::array<OutlineOffset, kOutlineOffsetCount>& OutlineOffsetTable();

// Every table zero, the first active (tests).
void ResetTextColours();

}  // namespace emaki
