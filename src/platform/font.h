// Fonts in place of GDI's: the system's fixed-pitch Japanese faces found
// through fontconfig, created with GDI's size rules and drawn by FreeType as
// 1-bit glyphs into 32-bit pixels. Engine text is Shift-JIS; a character is
// converted to Unicode only here, at glyph lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emaki::platform {

// Starts reading the system's font configuration on a thread, so that the
// first text finds it ready (it takes some milliseconds); nothing when one
// is already in use. The first use of fonts takes it over.
void StartFontConfigLoad();
// Waits for that thread, keeping what it read; nothing when none runs. The
// program's end calls it: a game that draws no text never takes it over.
void FinishFontConfigLoad();

// Uses only the fonts a fontconfig file lists (tests: a private
// configuration that sees the IPA fonts alone). An empty path goes back to the
// system configuration. False when the file cannot be loaded.
bool UseFontConfigFile(const std::string& path);

// One family as the face enumeration reports it. Names are Shift-JIS; the
// first is the Japanese family name where the font has one.
struct FontFaceInfo {
  std::string faceName;                  // what creation is asked for
  std::vector<std::string> familyNames;  // every name the family answers to
  std::string file;
  int faceIndex = 0;
};

// Fixed-pitch (fontconfig spacing mono or dual) TrueType or OpenType families
// that cover Japanese, one entry per family, in byte order of faceName.
std::vector<FontFaceInfo> EnumerateJapaneseFixedFaces();

// The face fontconfig gives Japanese text when no face is named (Shift-JIS):
// what text in a font slot without a usable face is drawn with. Empty when
// fontconfig knows no face at all.
std::string StandInFaceName();

// What CreateFont takes. A positive height is the cell height (ascent +
// descent), a negative one the character height, 0 a default; width is the
// average character width (0: the face's own proportions).
struct FontRequest {
  int32_t height = 0;
  int32_t width = 0;
  int32_t orientation = 0;  // tenths of a degree; kept, not drawn (see font.cpp)
  int32_t weight = 400;
  bool italic = false;
  std::string faceName;  // Shift-JIS; unknown names fall back to a Japanese face
};

// The text metrics the engine reads, in pixels.
struct FontMetrics {
  int32_t cellHeight = 0;  // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t averageCharWidth = 0;
  int32_t maxCharWidth = 0;
};

// 32-bit pixels stored B, G, R, A, `pitch` bytes a row.
struct PixelTarget {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
};

class Font {
 public:
  // Null when no face can be found or sized.
  static std::unique_ptr<Font> Create(const FontRequest& request);
  // A font that only reports the given metrics and draws nothing (tests of
  // the engine's size search).
  static std::unique_ptr<Font> MetricsOnly(const FontMetrics& metrics);
  virtual ~Font() = default;

  const FontMetrics& Metrics() const { return metrics_; }
  const FontRequest& Request() const { return request_; }
  // The family of the face that draws (UTF-8), which is not the asked-for
  // name when that face is not installed; empty for a metrics-only font.
  virtual std::string FamilyName() const { return {}; }
  // Every family name fontconfig knows that face by, localised ones too
  // (Shift-JIS): whether it is the face a game named; empty for a
  // metrics-only font.
  virtual const std::vector<std::string>& FamilyNames() const;

  // Draws one character with its cell's top-left at (x, y), baseline at
  // y + ascent, pixels written as 0x00RRGGBB of `colour` (0x..RRGGBB). With
  // `background` the cell (advance x cell height) is filled with it first.
  // Returns the character's advance; pixels outside the target are skipped.
  // Rendered glyphs are kept per font, so a character costs no allocation
  // after its first drawing.
  virtual int32_t DrawChar(const PixelTarget& target, int32_t x, int32_t y, char32_t ch, uint32_t colour,
                           const uint32_t* background) = 0;
  virtual int32_t Advance(char32_t ch) = 0;

  // As DrawChar without a background once at every offset, in one go: the
  // union of the shifted glyph is built once per character and offset list
  // and kept (a new list replaces the kept ones).
  struct Offset {
    int32_t dx;
    int32_t dy;
  };
  virtual int32_t DrawCharSpread(const PixelTarget& target, int32_t x, int32_t y, char32_t ch, uint32_t colour,
                                 std::span<const Offset> offsets) = 0;

 protected:
  Font(const FontRequest& request, const FontMetrics& metrics) : request_(request), metrics_(metrics) {}
  FontRequest request_;
  FontMetrics metrics_;
};

// The Unicode character of one Shift-JIS character (a single byte, or lead
// byte << 8 | trail byte); '?' for a code with none.
char32_t Cp932CharToUnicode(uint16_t code);

}  // namespace emaki::platform
