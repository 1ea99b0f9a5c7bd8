// Extended-draw effect 29: a signed value in decimal, one glyph cell of a
// horizontal strip per character (digits 0 to 9, then minus and plus),
// each drawn by the core blitters with the object's key, alpha, tone, blend
// and scale.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kNumberEntry = kFirstEffectEntry + 29;
// The most cells a field holds; a wider field is cut to this.
inline constexpr int32_t kNumberMaxField = 20;
inline constexpr int32_t kMinusGlyph = 10;
inline constexpr int32_t kPlusGlyph = 11;

// The glyph numbers of a field, left to right, and their count.
struct NumberGlyphs {
  int32_t glyphs[kNumberMaxField + 1];
  int32_t count;
};
// P1..P11 as the effect reads them (p[0] is P1).
NumberGlyphs LayOutNumber(const int32_t* p);

// P1 field width, P2 sign mode, P3 sign place, P4 alignment, P5 pad glyph,
// P6 advance, P7 the value, P8..P11 extra glyphs. 1; 0 without a current
// draw object.
int FxNumber(const BlitArgs& args);

}  // namespace emaki
