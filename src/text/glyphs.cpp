/*
 * Turns a character into a glyph index and draws that glyph from a shared picture. Both lookups
 * reduce their text to one byte and search the same tables, so narrow and UTF-16 callers get the
 * same index. Drawing maps that index, with font slot and size, to a sheet cell, loads the sheet
 * if its surface is empty, and hands the renderer a temporary draw object through the global
 * current-object pointer, which is put back afterwards.
 */
#include "text/glyphs.h"

#include "platform/text_encoding.h"
#include "render/render_table.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"

namespace emaki {
namespace {

// Glyph sheets key out pure green with full alpha.
constexpr uint32_t kGlyphSheetKey = 0xFF00FF00;
// Inclusive: surface 999 can be drawn to, 1000 is refused.
constexpr int kLastDrawableSurface = 999;

// The range test comes first because slot and size index GlyphMap directly. A record whose
// character matches but whose cell for this font is negative is passed over, so a later record for
// the same character can still be found.
int FindGlyphByte(uint8_t character, int slot, int size) {
  if (slot < 0 || slot >= kFontSlotCount || size < 0 || size >= kFontSizeCount) return -1;
  for (int g = 0; g < kGlyphCount; ++g) {
    if (GlyphTable()[g].character == character && GlyphMap()[g][size][slot] >= 0) return g;
  }
  return -1;
}

}  // namespace

int FindGlyph(std::string_view text, int slot, int size) {
  if (text.empty()) return -1;
  return FindGlyphByte(static_cast<uint8_t>(text[0]), slot, size);
}

int FindGlyphW(std::u16string_view text, int slot, int size) {
  if (text.empty()) return -1;
  // A high surrogate such as 0xD83D takes its partner along, so the conversion sees a whole
  // character. One that ends the text goes alone.
  const size_t units = (text[0] & 0xFC00) == 0xD800 && text.size() > 1 ? 2 : 1;
  const std::string narrow = platform::Utf16ToCp932(text.substr(0, units));
  if (narrow.empty()) return -1;
  return FindGlyphByte(static_cast<uint8_t>(narrow[0]), slot, size);
}

void CreateGlyphSheet() {
  const GlyphSheetInfo& sheet = GlyphSheet();
  // A filled slot returns here, which lets DrawGlyph call this for each glyph without loading
  // again.
  if (sheet.surface <= 0 || SurfaceSlot(sheet.surface)) return;
  if (MessageHooksTable().loadPicture) MessageHooksTable().loadPicture(sheet.surface, sheet.fileName.c_str());
}

void FreeGlyphSheet() {
  const GlyphSheetInfo& sheet = GlyphSheet();
  if (sheet.surface > 0 && SurfaceSlot(sheet.surface)) FreeSurfaceSlot(sheet.surface);
}

void DrawGlyph(int dest, int32_t x, int32_t y, int glyph, int slot, int size, bool outlinePass, bool doubled,
               uint32_t colour) {
  if (dest < 0 || dest > kLastDrawableSurface || !IsSurfaceValid(dest)) return;
  if (glyph < 0 || glyph >= kGlyphCount || slot < 0 || slot >= kFontSlotCount || size < 0 || size >= kFontSizeCount) {
    return;
  }
  const int32_t cell = GlyphMap()[glyph][size][slot];
  if (cell < 0 || cell >= kGlyphCellCount) return;
  CreateGlyphSheet();
  const SurfaceRecord* destRecord = SurfaceSlot(dest);
  const SurfaceCell& c = GlyphCellTable()[cell][GlyphVariant(doubled, outlinePass)];
  const uint32_t ownFlag = outlinePass ? kGlyphOwnColoursOutline : kGlyphOwnColoursMain;
  const bool tinted = (GlyphTable()[glyph].flags & ownFlag) == 0;
  // The fields a scene object at (x, y) with the cell as source, key
  // 0xFF00FF00 and, when tinted, tone level 0 in the pass's colour would
  // give the renderer.
  DrawObject object{kDefaultDrawFlags, tinted ? 0 : 255, 255, 0, colour & 0xFFFFFF};
  // The tint is split from the low byte up: 0xFF8040 gives 0x40, 0x80, 0xFF.
  const int32_t add[4] = {tinted ? static_cast<int32_t>(colour & 0xFF) : 0,
                          tinted ? static_cast<int32_t>((colour >> 8) & 0xFF) : 0,
                          tinted ? static_cast<int32_t>((colour >> 16) & 0xFF) : 0, 0};
  const Rect sourceRect{c.sourceX, c.sourceY, c.sourceX + c.width, c.sourceY + c.height};
  // The cell's origin lands on (x, y): with x 100, originX 4 and width 20 the glyph covers 96 to
  // 116.
  const Rect destRect{x - c.originX, y - c.originY, x - c.originX + c.width, y - c.originY + c.height};
  const Rect destClip{0, 0, destRecord->width, destRecord->height};
  const SurfaceRecord* sheet = SurfaceSlot(GlyphSheet().surface);
  // The slot can still be empty after CreateGlyphSheet, for example when no loadPicture hook is
  // set.
  if (!sheet) return;
  const Rect sourceClip{0, 0, sheet->width, sheet->height};
  BlitArgs args{};
  args.destSurface = dest;
  args.destRect = &destRect;
  args.destClip = &destClip;
  args.sourceSurface = GlyphSheet().surface;
  args.sourceRect = &sourceRect;
  args.sourceClip = &sourceClip;
  args.colourAdd = add;
  args.colourKey = kGlyphSheetKey;
  const DrawObject* previous = CurrentDrawObject();
  // The object lives on this stack frame, so the previous pointer must be restored before
  // returning.
  CurrentDrawObject() = &object;
  CallRenderEntry(tinted ? 5 : 1, args);
  CurrentDrawObject() = previous;
}

}  // namespace emaki
