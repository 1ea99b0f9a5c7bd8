/*
 * Draws one line of text onto the surface of the window's text object and records the area it
 * covered. DrawLine settles the surface, fonts, scale and colours in a Pass, runs the outline
 * first and the text over it, and takes the extent before and after the text pass. NextChar splits
 * either encoding into characters with a width in units, so the same pass templates serve both.
 * The pen is in surface pixels and moves along the line, while the extents are kept in unscaled
 * units.
 */
#include "text/text_line.h"

#include <algorithm>
#include <span>

#include "platform/font.h"
#include "platform/text_encoding.h"
#include "render/fx_half_size.h"
#include "script/object_table.h"
#include "text/font_tables.h"
#include "text/glyphs.h"
#include "text/text_colours.h"

namespace emaki {
namespace {

// Each line drawn grows both extents; they differ in when their users reset them.
struct LineState {
  TextExtent windowExtent{};
  TextExtent boxExtent{};
};

LineState& State() {
  static LineState state;
  return state;
}

// One character of a line: what to draw, how wide it is, and the custom
// glyph that replaces it (-1 none).
struct LineChar {
  char32_t code;
  int32_t units;
  int glyph;
};

// Shift-JIS: '#x' a glyph (or x, one unit), '\x' x literally, a lead byte
// and its trail one full-width character, any other byte one unit.
size_t NextChar(std::string_view text, size_t pos, const FontIndexEntry& font, LineChar* out) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b = byte(pos);
  // As the last byte of the text, '#' or '\' has nothing to act on and is drawn as itself.
  if ((b == '#' || b == '\\') && pos + 1 < text.size()) {
    const uint8_t next = byte(pos + 1);
    out->glyph = b == '#' ? FindGlyph(text.substr(pos + 1), font.slot, font.size) : -1;
    out->units = out->glyph >= 0 ? GlyphTable()[out->glyph].width : 1;
    out->code = platform::Cp932CharToUnicode(next);
    return pos + 2;
  }
  out->glyph = -1;
  // Taking the trail byte here keeps it from being read as an escape: the katakana 0x83 0x5C ends
  // in the byte value of '\'.
  if (platform::IsCp932LeadByte(b) && pos + 1 < text.size()) {
    out->units = 2;
    out->code = platform::Cp932CharToUnicode(static_cast<uint16_t>(b << 8 | byte(pos + 1)));
    return pos + 2;
  }
  out->units = 1;
  out->code = platform::Cp932CharToUnicode(b);
  return pos + 1;
}

char32_t WideCode(std::u16string_view text, size_t pos, size_t* length) {
  const char16_t u = text[pos];
  if ((u & 0xFC00) == 0xD800 && pos + 1 < text.size()) {
    *length = 2;
    // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[pos + 1]) - 0xDC00);
  }
  *length = 1;
  return u;
}

size_t NextChar(std::u16string_view text, size_t pos, const FontIndexEntry& font, LineChar* out) {
  const char16_t u = text[pos];
  if ((u == u'#' || u == u'\\') && pos + 1 < text.size()) {
    size_t length = 1;
    out->code = WideCode(text, pos + 1, &length);
    out->glyph = u == u'#' ? FindGlyphW(text.substr(pos + 1), font.slot, font.size) : -1;
    out->units = out->glyph >= 0 ? GlyphTable()[out->glyph].width : 1;
    return pos + 1 + length;
  }
  out->glyph = -1;
  size_t length = 1;
  out->code = WideCode(text, pos, &length);
  // Half-width: the Latin-1 range and the half-width katakana.
  out->units = length == 1 && (u < 0x100 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
  return pos + length;
}

// Everything one pass over the line needs, settled before its loop.
struct Pass {
  platform::PixelTarget target;
  int surface;
  int32_t scale;
  // Outline offset in unscaled pixels; RunPass multiplies it by scale.
  int32_t dx;
  int32_t dy;
  bool outline;
  bool hasInk;
  uint32_t ink;
  bool hasBackground;
  uint32_t background;
  platform::Font* font;
  FontIndexEntry fontEntry;
  // The mark above each character.
  std::u32string_view mark;
  platform::Font* markFont;
  bool hasMarkInk;
  uint32_t markInk;
  bool hasMarkBackground;
  uint32_t markBackground;
  int32_t markDx;  // scale * ruby pitch
  int32_t markRaise;
};

template <typename Text>
void RunPass(const Pass& p, TextWindow& w, Text text) {
  int32_t x = w.penX;
  const int32_t y = w.penY;
  // Without pixels the loop still runs, because the pen and the character count must advance as if
  // the line had been drawn.
  const bool drawable = p.target.pixels != nullptr;
  for (size_t pos = 0; pos < text.size();) {
    LineChar c{};
    pos = NextChar(text, pos, p.fontEntry, &c);
    const int32_t advance = CharAdvance(p.scale, w.pitch, c.units);
    const int32_t cx = x + p.dx * p.scale;
    const int32_t cy = y + p.dy * p.scale;
    if (drawable && !p.mark.empty() && p.markFont && p.hasMarkInk) {
      // Centres the mark's cell over the character: with an advance of 24 and a mark cell of 12 it
      // starts 6 to the right, and with 12 and 24 it starts 6 to the left.
      const int32_t mx = cx + ((advance - p.markDx) >> 1);
      p.markFont->DrawChar(p.target, mx, cy - p.markRaise, p.mark[0], p.markInk,
                           p.hasMarkBackground ? &p.markBackground : nullptr);
    }
    if (c.glyph >= 0) {
      if (p.hasInk) {
        // Custom glyphs are addressed by surface number rather than through the pixel target, so
        // drawable is not asked here.
        DrawGlyph(p.surface, cx, cy, c.glyph, p.fontEntry.slot, p.fontEntry.size, p.outline, p.scale == 2, p.ink);
      }
    } else if (drawable && p.font && p.hasInk) {
      p.font->DrawChar(p.target, cx, cy, c.code, p.ink, p.hasBackground ? &p.background : nullptr);
    }
    x += advance;
    // Counts units, not characters: a double-byte character adds 2, a custom glyph its own width.
    w.lineChars += c.units;
  }
  w.penX = x;
}

// The outline passes drawn as one: each character's glyph spread over all
// the offsets at once. Only where that is what the passes would leave: no
// background cells and no mark (each pass would paint over the last) and
// no custom glyphs (drawn by the renderer, pass by pass).
template <typename Text>
bool CanSpreadOutline(const Pass& p, Text text) {
  if (p.hasBackground || (!p.mark.empty() && p.markFont && p.hasMarkInk) || !p.font) return false;
  for (size_t pos = 0; pos < text.size();) {
    LineChar c{};
    pos = NextChar(text, pos, p.fontEntry, &c);
    if (c.glyph >= 0) return false;
  }
  return true;
}

// Works on a local x and leaves the pen and the character count alone, so the caller has nothing
// to put back afterwards.
template <typename Text>
void RunSpreadPass(const Pass& p, TextWindow& w, Text text, std::span<const platform::Font::Offset> offsets) {
  int32_t x = w.penX;
  for (size_t pos = 0; pos < text.size();) {
    LineChar c{};
    pos = NextChar(text, pos, p.fontEntry, &c);
    if (p.target.pixels && p.hasInk) p.font->DrawCharSpread(p.target, x, w.penY, c.code, p.ink, offsets);
    x += CharAdvance(p.scale, w.pitch, c.units);
  }
}

void TakeStart(TextExtent& e, int32_t x, int32_t y, int32_t markTop, bool marked) {
  if (x < e[kExtentLeft]) e[kExtentLeft] = x;
  if (marked && markTop < e[kExtentTop]) e[kExtentTop] = markTop;
  // The top line is the one with the smallest y, and among parts on that same y the leftmost start
  // wins. A mark does not affect this choice, only kExtentTop.
  if (y < e[kExtentTopLineY] || (y == e[kExtentTopLineY] && x < e[kExtentTopLineX])) {
    e[kExtentTopLineX] = x;
    e[kExtentTopLineY] = y;
  }
}

void TakeEnd(TextExtent& e, int32_t x, int32_t bottom) {
  if (x > e[kExtentRight]) e[kExtentRight] = x;
  if (bottom > e[kExtentBottom]) e[kExtentBottom] = bottom;
  // The counterpart for the lowest line: a lower bottom replaces the end point, and on an equal
  // bottom the rightmost end wins.
  if (bottom > e[kExtentBottomLineBottom] || (bottom == e[kExtentBottomLineBottom] && x > e[kExtentBottomLineX])) {
    e[kExtentBottomLineX] = x;
    e[kExtentBottomLineBottom] = bottom;
  }
}

// The result is still owned by the font pair. It is null for an index without a pair, and the
// passes then draw no characters with it.
platform::Font* FontFor(int32_t fontIndex, int32_t scale) {
  FontPair* pair = FontPairOf(fontIndex);
  if (!pair) return nullptr;
  return scale == 2 ? pair->doubled.get() : pair->normal.get();
}

// The mark is one Shift-JIS character.
char32_t MarkCode(const char* mark) {
  const auto b = static_cast<uint8_t>(mark[0]);
  // A lead byte directly before the terminator is read as a single byte, so nothing past the
  // string's end is touched.
  if (platform::IsCp932LeadByte(b) && mark[1]) {
    return platform::Cp932CharToUnicode(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(mark[1])));
  }
  return platform::Cp932CharToUnicode(b);
}

template <typename Text>
void DrawLine(TextWindow& w, Text text) {
  const int32_t scale = DrawingScale(w);
  const ObjectRecord* object = GetObject(w.textObject);
  const int surface = object ? (*object)[kSourceSurface] : -1;
  Pass p{};
  p.surface = surface;
  p.scale = scale;
  // Pixels are written directly for four-byte surfaces alone. For others the target stays empty,
  // and the line is measured without its characters being drawn.
  if (SurfaceRecord* record = SurfaceSlot(surface); record && record->pixels && record->bytesPerPixel == 4) {
    p.target = {LockSurfaceRecord(record, 1), record->width, record->height, record->pitch};
    NoteSurfaceWrite(*record);
  }
  p.font = FontFor(w.font, scale);
  if (w.font >= 0 && w.font < kFontIndexCount) p.fontEntry = FontIndexTable()[w.font];
  const char32_t markCode = w.rubyMark[0] ? MarkCode(w.rubyMark) : 0;
  if (markCode) {
    // A view of the local markCode, so the Pass must not outlive this call.
    p.mark = std::u32string_view(&markCode, 1);
    p.markFont = FontFor(w.rubyFont, scale);
    p.markDx = scale * w.rubyPitch;
    p.markRaise = scale * w.rubyLineHeight;
  }
  const int32_t startX = w.penX;
  const int32_t startChars = w.lineChars;
  const bool outlined = (w.flags & kTextFlagOutline) != 0;
  if (outlined && w.colours[kOutlineFirstWord] >= 0) {
    p.outline = true;
    p.hasInk = TextColour(w.colours[kOutlineColourWord], &p.ink);
    p.hasBackground = TextColour(w.colours[kBackgroundColourWord], &p.background);
    p.hasMarkInk = TextColour(w.rubyColours[kOutlineColourWord], &p.markInk);
    // The mark stands on the text's own background, as readings do.
    p.hasMarkBackground = p.hasBackground;
    p.markBackground = p.background;
    const int32_t first = w.colours[kOutlineFirstWord];
    // Capped to the last table entry, 79. If first lies beyond last, no outline is drawn.
    const int32_t last = std::min(w.colours[kOutlineLastWord], kOutlineOffsetCount - 1);
    const bool spread = first <= last && CanSpreadOutline(p, text);
    if (spread) {
      std::array<platform::Font::Offset, kOutlineOffsetCount> offsets{};
      size_t count = 0;
      for (int32_t k = first; k <= last; ++k) {
        offsets[count++] = {OutlineOffsetTable()[k].dx * scale, OutlineOffsetTable()[k].dy * scale};
      }
      RunSpreadPass(p, w, text, std::span<const platform::Font::Offset>(offsets.data(), count));
    }
    for (int32_t k = first; k <= last && !spread; ++k) {
      p.dx = OutlineOffsetTable()[k].dx;
      p.dy = OutlineOffsetTable()[k].dy;
      RunPass(p, w, text);
      // Each pass starts from the same point. Without this reset the next offset would continue at
      // the end of the line, and its units would be counted again.
      w.penX = startX;
      w.lineChars = startChars;
    }
  }
  const int32_t y = w.penY / scale;
  // With penY 40, scale 2 and a ruby line height of 10, the line is at 20 and the mark's top at
  // (40 - 20) / 2 = 10.
  const int32_t markTop = (w.penY - scale * w.rubyLineHeight) / scale;
  TakeStart(WindowTextExtent(), startX / scale, y, markTop, markCode != 0);
  TakeStart(BoxTextExtent(), startX / scale, y, markTop, markCode != 0);
  p.outline = false;
  p.dx = p.dy = 0;
  p.hasInk = TextColour(w.colours[kTextColourWord], &p.ink);
  // With an outline, the outline passes have already painted the background; painting it again
  // here would cover the outline.
  p.hasBackground = !outlined && TextColour(w.colours[kBackgroundColourWord], &p.background);
  p.hasMarkInk = TextColour(w.rubyColours[kTextColourWord], &p.markInk);
  p.hasMarkBackground = p.hasBackground;
  p.markBackground = p.background;
  RunPass(p, w, text);
  // The text pass has moved the pen to the line's end, so this must come after it. The line height
  // is unscaled already and is added as it stands.
  TakeEnd(WindowTextExtent(), w.penX / scale, y + w.lineHeight);
  TakeEnd(BoxTextExtent(), w.penX / scale, y + w.lineHeight);
}

}  // namespace

TextExtent& WindowTextExtent() { return State().windowExtent; }
TextExtent& BoxTextExtent() { return State().boxExtent; }

void ResetTextExtent(TextExtent& extent, int32_t x, int32_t y) {
  // Even entries take x and odd ones y, so the extent starts as a single point that the following
  // lines widen.
  for (int i = 0; i < 8; ++i) extent[i] = i % 2 == 0 ? x : y;
}

// The word sits with the half-size effect, which reads it while drawing.
int32_t& SmoothTextOff() { return TextSmoothingOff(); }

int32_t DrawingScale(const TextWindow& window) {
  const ObjectRecord* object = GetObject(window.textObject);
  // Double size needs an existing object with the half-size effect and smoothing not switched off;
  // in any other case the scale is 1.
  return object && (*object)[kEffectKind] == kHalfSizeEffectKind && SmoothTextOff() == 0 ? 2 : 1;
}

void DrawTextLine(TextWindow& window, std::string_view text) { DrawLine(window, text); }
void DrawTextLineW(TextWindow& window, std::u16string_view text) { DrawLine(window, text); }

void ResetTextLineState() {
  State() = LineState{};
  // This word is not part of LineState, so it has to be cleared separately.
  SmoothTextOff() = 0;
}

}  // namespace emaki
