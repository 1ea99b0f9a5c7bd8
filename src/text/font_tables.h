// The font tables that FontCtrl fills and the text drawing reads: faces,
// the 16 font slots with their name lists, 32 size rows, the created font
// pairs, the 64 font indices and the custom glyph tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/surface/surface_table.h"
#include "platform/font.h"

namespace emaki {

inline constexpr int kFontSlotCount = 16;
inline constexpr int kFontSizeCount = 32;
inline constexpr int kFontIndexCount = 64;
inline constexpr int kFontNameCount = 16;
inline constexpr int kFontNameBytes = 128;  // 127 and a zero
inline constexpr int kFontWeightCount = 16;
inline constexpr int kDefaultMetricsRows = 39;
inline constexpr int kGlyphCount = 64;
inline constexpr int kGlyphCellCount = 256;
inline constexpr int kGlyphVariantCount = 4;

// One face of the last enumeration: the fields of the logical-font
// description the creation reads, and every family name it matches by.
struct FontFace {
  int32_t charSet = 128;       // Shift-JIS
  int32_t pitchAndFamily = 1;  // fixed pitch
  std::string faceName;        // at most 31 bytes
  std::vector<std::string> familyNames;
};

// FontFaceList: rebuilt by every SetupFonts.
std::vector<FontFace>& FontFaceList();

struct FontSlot {
  int32_t enabled = 0;
  char preferred[kFontNameCount][kFontNameBytes] = {};
  char excluded[kFontNameCount][kFontNameBytes] = {};
  int32_t fallback[kFontNameCount];
};
std::array<FontSlot, kFontSlotCount>& FontSlotTable();

// Low byte 1, 2, 3: orientation 900, 1800, 2700; bit 24 italic.
std::array<int32_t, kFontSlotCount>& FontAttributeWords();
int32_t OrientationOf(int32_t attributeWord);
bool IsItalic(int32_t attributeWord);

struct FontSizeRow {
  int32_t height = 0;
  int32_t width = 0;
  int32_t weights[kFontWeightCount] = {};
};
std::array<FontSizeRow, kFontSizeCount>& FontSizeTable();

// Shared: slots without a face of their own draw with one stand-in pair
// per size row.
struct FontPair {
  std::shared_ptr<platform::Font> normal;
  std::shared_ptr<platform::Font> doubled;
};
using FontHandleArray = std::array<std::array<FontPair, kFontSizeCount>, kFontSlotCount>;
FontHandleArray& FontHandleTable();

struct FontIndexEntry {
  int32_t slot = -1;
  int32_t size = -1;
};
std::array<FontIndexEntry, kFontIndexCount>& FontIndexTable();

// The pair a font index names; null when the index, slot or size is out of
// range.
FontPair* FontPairOf(int32_t fontIndex);

struct DefaultMetrics {
  int32_t lineHeight;
  int32_t pitch;
};
// DefaultFontMetrics rows 0 to 38; false for an index outside them.
bool DefaultFontMetrics(int32_t fontIndex, DefaultMetrics* out);

// The font index in use for negative indices, and the configured one.
int32_t& DefaultFontIndex();
int32_t& ConfiguredFontIndex();
// A negative index n is DefaultFontIndex - 3 * (n / 3), truncated toward 0.
int32_t ResolveFontIndex(int32_t fontIndex, int32_t base);
inline int32_t ResolveFontIndex(int32_t fontIndex) { return ResolveFontIndex(fontIndex, DefaultFontIndex()); }

// Custom glyphs.
struct GlyphSheetInfo {
  int32_t surface = 0;  // 0 or less: none
  std::string fileName;
};
GlyphSheetInfo& GlyphSheet();

inline constexpr uint32_t kGlyphOwnColoursMain = 0x1;
inline constexpr uint32_t kGlyphOwnColoursOutline = 0x10000;
struct GlyphEntry {
  uint8_t character = 0;  // 0: free
  uint32_t flags = 0;
  int32_t width = 0;  // half-width units
};
std::array<GlyphEntry, kGlyphCount>& GlyphTable();

// Cell of each glyph, size and slot; -1 when the font has no such glyph.
using GlyphMapArray = std::array<std::array<std::array<int32_t, kFontSlotCount>, kFontSizeCount>, kGlyphCount>;
GlyphMapArray& GlyphMap();

// Variants: 0 normal main, 1 normal outline, 2 double main, 3 double outline.
inline int GlyphVariant(bool doubled, bool outline) { return (doubled ? 2 : 0) + (outline ? 1 : 0); }
using GlyphCellArray = std::array<std::array<SurfaceCell, kGlyphVariantCount>, kGlyphCellCount>;
GlyphCellArray& GlyphCellTable();

// Names cut to 127 bytes without splitting a double-byte character.
void StoreFontName(char (&entry)[kFontNameBytes], std::string_view name);

// FontCtrl 256: names, attribute words, fallbacks, sizes and indices cleared;
// the enabled words stay.
void ClearFontTables();
// The glyph sheet's cells, glyphs and map back to empty (FontCtrl 512).
void ClearGlyphTables();

// Everything back to its start state and every font deleted (tests).
void ResetFontTables();

}  // namespace emaki
