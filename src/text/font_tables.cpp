/*
 * Keeps all font and custom-glyph state in one static object and hands out mutable references to
 * its parts, so the script command, the font set-up and the drawing code work on the same storage.
 * The table accessors check nothing; callers must keep their indices in range. A font index
 * travels through ResolveFontIndex, then the index table, then the handle table, with FontPairOf
 * doing the range checks on the last two steps.
 */
#include "text/font_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/text_encoding.h"

namespace emaki {
namespace {

// Value-initialising alone would leave fallbacks and glyph map cells at 0, which are meaningful
// values; the reset at start-up turns them into -1.
struct FontState {
  std::vector<FontFace> faces;
  std::array<FontSlot, kFontSlotCount> slots{};
  std::array<int32_t, kFontSlotCount> attributes{};
  std::array<FontSizeRow, kFontSizeCount> sizes{};
  FontHandleArray handles;
  std::array<FontIndexEntry, kFontIndexCount> indices{};
  int32_t defaultFontIndex = 0;
  int32_t configuredFontIndex = 0;
  GlyphSheetInfo sheet;
  std::array<GlyphEntry, kGlyphCount> glyphs{};
  GlyphMapArray glyphMap{};
  GlyphCellArray cells{};
};

// Built on first use, so an accessor called from another static initialiser still finds a
// constructed object.
FontState& State() {
  static FontState state;
  return state;
}

// Line height and pitch of the rows 0-2, 3-5, ... 36-38.
constexpr DefaultMetrics kDefaultMetricsByThree[kDefaultMetricsRows / 3] = {
    {6, 3},   {8, 4},   {10, 5},  {12, 6},  {16, 8},  {20, 10},  {24, 12},
    {30, 15}, {40, 20}, {60, 30}, {80, 40}, {90, 45}, {120, 60},
};

}  // namespace

std::vector<FontFace>& FontFaceList() { return State().faces; }
std::array<FontSlot, kFontSlotCount>& FontSlotTable() { return State().slots; }
std::array<int32_t, kFontSlotCount>& FontAttributeWords() { return State().attributes; }
std::array<FontSizeRow, kFontSizeCount>& FontSizeTable() { return State().sizes; }
FontHandleArray& FontHandleTable() { return State().handles; }
std::array<FontIndexEntry, kFontIndexCount>& FontIndexTable() { return State().indices; }
int32_t& DefaultFontIndex() { return State().defaultFontIndex; }
int32_t& ConfiguredFontIndex() { return State().configuredFontIndex; }
GlyphSheetInfo& GlyphSheet() { return State().sheet; }
std::array<GlyphEntry, kGlyphCount>& GlyphTable() { return State().glyphs; }
GlyphMapArray& GlyphMap() { return State().glyphMap; }
GlyphCellArray& GlyphCellTable() { return State().cells; }

int32_t OrientationOf(int32_t attributeWord) {
  // Only the low byte counts: 2 gives 1800, while 0 and anything from 4 up give 0.
  const int32_t quarter = attributeWord & 0xFF;
  return quarter >= 1 && quarter <= 3 ? quarter * 900 : 0;
}

bool IsItalic(int32_t attributeWord) { return (attributeWord & 0x1000000) != 0; }

// A non-null result may still hold two null fonts, when set-up made none for that slot and size.
FontPair* FontPairOf(int32_t fontIndex) {
  if (fontIndex < 0 || fontIndex >= kFontIndexCount) return nullptr;
  const FontIndexEntry& entry = State().indices[fontIndex];
  if (entry.slot < 0 || entry.slot >= kFontSlotCount || entry.size < 0 || entry.size >= kFontSizeCount) return nullptr;
  return &State().handles[entry.slot][entry.size];
}

bool DefaultFontMetrics(int32_t fontIndex, DefaultMetrics* out) {
  if (fontIndex < 0 || fontIndex >= kDefaultMetricsRows) return false;
  *out = kDefaultMetricsByThree[fontIndex / 3];
  return true;
}

// Worked out wide: a base or an index near the word's limits gives an
// index no table holds (which draws nothing), never an overflow.
int32_t ResolveFontIndex(int32_t fontIndex, int32_t base) {
  // With base 4, -7 gives 4 - 3 * -2 = 10, while -1 and -2 give 4 itself.
  if (fontIndex >= 0) return fontIndex;
  const int64_t resolved = int64_t{base} - 3 * int64_t{fontIndex / 3};
  return static_cast<int32_t>(std::clamp<int64_t>(resolved, INT32_MIN, INT32_MAX));
}

void StoreFontName(char (&entry)[kFontNameBytes], std::string_view name) {
  const size_t length = platform::Cp932CutLength(name, kFontNameBytes - 1);
  // Zeroing the whole entry supplies the terminator and removes the tail of a longer old name. It
  // happens before the copy, so the name must not point into this entry.
  std::memset(entry, 0, sizeof entry);
  std::memcpy(entry, name.data(), length);
}

void ClearFontTables() {
  FontState& s = State();
  for (FontSlot& slot : s.slots) {
    std::memset(slot.preferred, 0, sizeof slot.preferred);
    std::memset(slot.excluded, 0, sizeof slot.excluded);
    // Not 0, which would end the fallback walk; negative entries are merely skipped.
    std::fill(std::begin(slot.fallback), std::end(slot.fallback), -1);
  }
  s.attributes.fill(0);
  s.sizes.fill(FontSizeRow{});
  s.indices.fill(FontIndexEntry{});
}

void ClearGlyphTables() {
  FontState& s = State();
  s.cells = GlyphCellArray{};
  s.glyphs.fill(GlyphEntry{});
  // Cell 0 is a real cell, so absence needs -1.
  for (auto& sizes : s.glyphMap)
    for (auto& slots : sizes) slots.fill(-1);
}

void ResetFontTables() {
  FontState& s = State();
  s.faces.clear();
  for (auto& sizes : s.handles)
    for (FontPair& pair : sizes) pair = FontPair{};
  // Done here because ClearFontTables deliberately keeps the enabled words.
  for (FontSlot& slot : s.slots) slot.enabled = 0;
  ClearFontTables();
  ClearGlyphTables();
  s.defaultFontIndex = 0;
  s.configuredFontIndex = 0;
  s.sheet = GlyphSheetInfo{};
}

namespace {
// The tables start as after a reset: fallbacks -1, every glyph absent.
const bool g_initialised = (ResetFontTables(), true);
}  // namespace

}  // namespace emaki
