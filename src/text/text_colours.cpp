/*
 * Keeps the colour tables and the number of the active one in a single shared state, and builds
 * the outline offsets at compile time. Callers change tables and palette through references, so
 * TextColour checks both numbers at each lookup.
 */
#include "text/text_colours.h"

namespace emaki {
namespace {

struct ColourState {
  std::array<TextColourTable, kTextColourTableCount> tables{};
  int32_t active = 0;
};

ColourState& State() {
  static ColourState state;
  return state;
}

constexpr std::array<OutlineOffset, kOutlineOffsetCount> BuildOutlineOffsets() {
  std::array<OutlineOffset, kOutlineOffsetCount> out{};
  int n = 0;
  // Ring r has four sides of 2r offsets, each leaving its end corner to the next side, so nothing
  // repeats: 8 + 16 + 24 + 32 = 80.
  for (int r = 1; r <= 4; ++r) {
    for (int dy = r; dy > -r; --dy) out[n++] = {r, dy};
    for (int dx = r; dx > -r; --dx) out[n++] = {dx, -r};
    for (int dy = -r; dy < r; ++dy) out[n++] = {-r, dy};
    for (int dx = -r; dx < r; ++dx) out[n++] = {dx, r};
  }
  return out;
}

constexpr std::array<OutlineOffset, kOutlineOffsetCount> kOutlineOffsets = BuildOutlineOffsets();
static_assert(kOutlineOffsets[0] == OutlineOffset{1, 1});
static_assert(kOutlineOffsets[8] == OutlineOffset{2, 2});

}  // namespace

std::array<TextColourTable, kTextColourTableCount>& TextColourTables() { return State().tables; }
int32_t& ActiveTextPalette() { return State().active; }

bool TextColour(int32_t index, uint32_t* out) {
  const ColourState& s = State();
  // On failure *out keeps its old value.
  if (index < 0 || index >= kTextColourCount || s.active < 0 || s.active >= kTextColourTableCount) return false;
  *out = s.tables[s.active][index];
  return true;
}

const std::array<OutlineOffset, kOutlineOffsetCount>& OutlineOffsetTable() { return kOutlineOffsets; }

void ResetTextColours() { State() = ColourState{}; }

}  // namespace emaki
