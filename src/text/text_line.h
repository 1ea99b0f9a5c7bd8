// Drawing one line of message text at a window's pen: outline or shadow
// passes, the text, the mark above every character and custom glyphs, into
// the source surface of the window's text object.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace emaki {

// The half-size extended-draw effect (effect number 17) as an object's
// EffectKind word; text for such an object is laid out at double size.
inline constexpr int32_t kHalfSizeEffectKind = 18;

// Colour words of a window, in the message window's order.
enum TextColourWord : int {
  kTextColourWord = 0,
  kBackgroundColourWord = 1,  // -1: transparent
  kOutlineColourWord = 2,
  kOutlineFirstWord = 5,  // into OutlineOffsetTable; -1: none
  kOutlineLastWord = 6,
};
inline constexpr int kTextColourWordCount = 7;
inline constexpr int32_t kTextFlagOutline = 0x1;

// What the line drawing reads and moves of a message window. Positions and
// pitches that are scaled are marked; the rest are undoubled pixels.
struct TextWindow {
  int32_t textObject = 0;
  int32_t flags = 0;
  int32_t font = 0;
  int32_t pitch = 0;  // full-width advance
  int32_t lineHeight = 0;
  std::array<int32_t, kTextColourWordCount> colours{0, -1, 0, -1, -1, 0, 0};
  int32_t rubyFont = 0;
  int32_t rubyPitch = 0;
  int32_t rubyLineHeight = 0;
  std::array<int32_t, kTextColourWordCount> rubyColours{0, -1, 0, -1, -1, 0, 0};
  char rubyMark[4] = {};  // one character, drawn above every character
  int32_t penX = 0;       // scaled
  int32_t penY = 0;       // scaled
  int32_t lineChars = 0;  // half-width units
};

// Extent words, undoubled.
enum TextExtentWord : int {
  kExtentLeft = 0,
  kExtentTop = 1,
  kExtentRight = 2,
  kExtentBottom = 3,
  kExtentTopLineX = 4,
  kExtentTopLineY = 5,
  kExtentBottomLineX = 6,
  kExtentBottomLineBottom = 7,
};
using TextExtent = std::array<int32_t, 8>;
TextExtent& WindowTextExtent();
TextExtent& BoxTextExtent();
// All x words to x, all y words to y.
void ResetTextExtent(TextExtent& extent, int32_t x, int32_t y);

// SmoothTextOff: 1 turns double-size drawing off.
int32_t& SmoothTextOff();

// 2 when the text object uses the half-size effect and smoothing is on.
int32_t DrawingScale(const TextWindow& window);

// The advance of a character of `units` half-width units.
inline int32_t CharAdvance(int32_t scale, int32_t pitch, int32_t units) { return scale * ((pitch * units + 1) / 2); }

// Shift-JIS and UTF-16 text; the pen and LineChars end advanced, and both
// extent records take in the line.
void DrawTextLine(TextWindow& window, std::string_view text);
void DrawTextLineW(TextWindow& window, std::u16string_view text);

// SmoothTextOff 0 and both extents zero (tests).
void ResetTextLineState();

}  // namespace emaki
