// Custom glyphs: pictures cut from a glyph sheet that replace a character
// written after '#' in fonts that define one.
#pragma once

#include <cstdint>
#include <string_view>

namespace emaki {

// The first glyph (0-63) for the first byte of `text` that the font (slot,
// size) defines; -1 when none or the text is empty.
int FindGlyph(std::string_view text, int slot, int size);
// The same for UTF-16 text, comparing the Shift-JIS form of its first
// character's first byte.
int FindGlyphW(std::u16string_view text, int slot, int size);

// Draws the glyph's cell for the pass at (x, y) of `dest`: in its own
// colours when the glyph's flag for the pass is set, else every pixel in
// `colour` (0xAARRGGBB). Nothing for out-of-range arguments or a missing
// cell.
void DrawGlyph(int dest, int32_t x, int32_t y, int glyph, int slot, int size, bool outlinePass, bool doubled,
               uint32_t colour);

// Loads the sheet's picture when its surface number is > 0 and that surface
// is empty, through message text's loadPicture hook.
void CreateGlyphSheet();
void FreeGlyphSheet();

}  // namespace emaki
