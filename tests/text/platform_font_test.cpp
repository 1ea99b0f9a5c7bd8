// The platform's fonts: which faces are listed, GDI's size rules, and what
// one drawn character writes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ipa_fonts.h"
#include "platform/font.h"
#include "text/font_setup.h"

namespace emaki {
namespace {

using platform::Font;
using platform::FontRequest;

// Every test starts by choosing the IPA fonts again, because one of them switches the
// configuration, and an ASSERT that fails there returns before its switch back.
class PlatformFont : public ::testing::Test {
 protected:
  void SetUp() override { test::UseIpaFontsOnly(); }
};

TEST_F(PlatformFont, ListsTheFixedPitchJapaneseFamiliesOnly) {
  const auto faces = platform::EnumerateJapaneseFixedFaces();
  // The proportional IPA P faces report no fixed spacing and stay out.
  ASSERT_EQ(faces.size(), 2u);
  // The order counts as well as the content: Gothic has to come first, Mincho second.
  EXPECT_EQ(faces[0].faceName, test::kIpaGothicName);
  EXPECT_EQ(faces[1].faceName, test::kIpaMinchoName);
  // One face goes by several family names, English and Japanese, so this looks for a name anywhere
  // in the list and leaves its position open.
  const auto has = [](const platform::FontFaceInfo& f, const std::string& name) {
    return std::find(f.familyNames.begin(), f.familyNames.end(), name) != f.familyNames.end();
  };
  EXPECT_TRUE(has(faces[0], "IPAGothic"));
  EXPECT_TRUE(has(faces[0], test::kIpaGothicName));
  EXPECT_TRUE(has(faces[1], "IPAMincho"));
  EXPECT_NE(faces[0].file.find("ipag.ttf"), std::string::npos);
}

// The list of faces and the stand-in are asked of the configuration in use:
// another one answers from its own fonts, and the first again from its.
TEST_F(PlatformFont, TheFacesAndTheStandInAreThoseOfTheConfigurationInUse) {
  const std::string standIn = platform::StandInFaceName();
  EXPECT_TRUE(standIn == test::kIpaGothicName || standIn == test::kIpaMinchoName) << standIn;
  // Listing the faces before the switch matters: a list remembered from here would still hold two
  // faces where the DejaVu configuration must give none.
  ASSERT_EQ(platform::EnumerateJapaneseFixedFaces().size(), 2u);
  const std::filesystem::path conf = test::IpaFontsFolder() / "dejavu_only.conf";
  std::ofstream out(conf);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
      << "<cachedir>" << (test::IpaFontsFolder() / "dejavu_cache").string() << "</cachedir>\n</fontconfig>\n";
  // Closing writes out the buffered text; otherwise the configuration could be read while the file
  // is still empty or cut short.
  out.close();
  ASSERT_TRUE(platform::UseFontConfigFile(conf.string()));
  EXPECT_TRUE(platform::EnumerateJapaneseFixedFaces().empty()) << "DejaVu has no Japanese";
  const std::string dejaVu = platform::StandInFaceName();
  // A search that may only match at position 0 is a prefix test, so any face of the DejaVu family
  // passes.
  EXPECT_EQ(dejaVu.rfind("DejaVu", 0), 0u) << dejaVu;
  ASSERT_TRUE(platform::UseFontConfigFile((test::IpaFontsFolder() / "fonts.conf").string()));
  EXPECT_EQ(platform::EnumerateJapaneseFixedFaces().size(), 2u);
  EXPECT_EQ(platform::StandInFaceName(), standIn);
}

struct MetricsCase {
  const char* why;
  std::string face;
  int32_t height;
  int32_t width;
  int32_t weight;
  platform::FontMetrics expected;  // cell, ascent, descent, average, max
};

// IPA faces: 2048 units per em, Windows ascent 1802, descent 401 (Gothic) or
// 455 (Mincho), average width 1024, widest advance 2048 (Gothic) or 2138.
TEST_F(PlatformFont, SizesFollowGdiRules) {
  // Gothic's cell is 1802 + 401 = 2203 units. Height 24 gives an em of 24 * 2048 / 2203 = 22.3, so
  // ascent 19.6 and descent 4.4 round to 20 and 4. Height -24 makes the em itself 24: 21.1 and 4.7
  // round to 21 and 5, a cell of 26. A width of 12 stands for the 1024-unit average, so Mincho's
  // widest glyph is 12 * 2138 / 1024 = 25.05, or 25.
  const std::vector<MetricsCase> cases = {
      {"positive height is the cell", test::kIpaGothicName, 24, 0, 400, {24, 20, 4, 11, 22}},
      {"negative height is the em", test::kIpaGothicName, -24, 0, 400, {26, 21, 5, 12, 24}},
      {"width scales horizontally", test::kIpaGothicName, 24, 12, 400, {24, 20, 4, 12, 24}},
      {"wider request", test::kIpaGothicName, 24, 18, 400, {24, 20, 4, 18, 36}},
      {"synthetic bold adds a pixel", test::kIpaGothicName, 24, 12, 600, {24, 20, 4, 12, 25}},
      {"Mincho's widest glyph", test::kIpaMinchoName, 24, 12, 400, {24, 19, 5, 12, 25}},
      {"English family name", "IPAGothic", 48, 24, 400, {48, 39, 9, 24, 48}},
  };
  for (const MetricsCase& c : cases) {
    FontRequest r;
    r.faceName = c.face;
    r.height = c.height;
    r.width = c.width;
    r.weight = c.weight;
    auto font = Font::Create(r);
    // The font is dereferenced next, so a null one ends the whole test, later cases included.
    ASSERT_NE(font, nullptr) << c.why;
    const auto& m = font->Metrics();
    EXPECT_EQ(m.cellHeight, c.expected.cellHeight) << c.why;
    EXPECT_EQ(m.ascent, c.expected.ascent) << c.why;
    EXPECT_EQ(m.descent, c.expected.descent) << c.why;
    EXPECT_EQ(m.averageCharWidth, c.expected.averageCharWidth) << c.why;
    EXPECT_EQ(m.maxCharWidth, c.expected.maxCharWidth) << c.why;
  }
}

TEST_F(PlatformFont, UnknownNameFallsBackToAJapaneseFace) {
  FontRequest r;
  r.faceName = "No Such Face";
  r.height = 24;
  r.width = 12;
  auto font = Font::Create(r);
  ASSERT_NE(font, nullptr);
  // The requested size survives the change of face: 24 is still the cell height.
  EXPECT_EQ(font->Metrics().cellHeight, 24);
}

// A pixel grid with rows packed end to end. Target() points into the vector, so the canvas must
// outlive the drawing; At() checks no bounds.
struct Canvas {
  explicit Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  // The last value is the row pitch in bytes, four for each pixel.
  platform::PixelTarget Target() { return {reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4}; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  int width, height;
  std::vector<uint32_t> pixels;
};

// A new font on each call, owned by the caller: half-width characters advance 12, full-width ones
// 24.
std::unique_ptr<Font> Gothic24() {
  FontRequest r;
  r.faceName = test::kIpaGothicName;
  r.height = 24;
  r.width = 12;
  return Font::Create(r);
}

TEST_F(PlatformFont, GlyphInkStaysInItsCellInTheTextColourWithAlphaZero) {
  auto font = Gothic24();
  ASSERT_NE(font, nullptr);
  constexpr uint32_t kPaper = 0xFF00FF00;
  Canvas canvas(64, 48, kPaper);
  const char32_t kanji = platform::Cp932CharToUnicode(0x8ABF);  // 漢
  ASSERT_EQ(kanji, U'\u6F22');
  // The cell covers x 10 to 33 and y 8 to 31 of a 64 x 48 canvas, which leaves paper on all four
  // sides to show stray ink.
  const int32_t advance = font->DrawChar(canvas.Target(), 10, 8, kanji, 0xFF123456, nullptr);
  EXPECT_EQ(advance, 24);
  int ink = 0;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const uint32_t p = canvas.At(x, y);
      if (p == kPaper) continue;
      ++ink;
      // GDI writes B, G, R and leaves the alpha byte 0.
      EXPECT_EQ(p, 0x00123456u) << x << "," << y;
      EXPECT_TRUE(x >= 10 && x < 10 + 24 && y >= 8 && y < 8 + 24) << x << "," << y;
    }
  }
  // Without a minimum of ink, a glyph that drew nothing would pass the loop above.
  EXPECT_GT(ink, 40);
}

TEST_F(PlatformFont, OpaqueBackgroundFillsAdvanceByCellHeight) {
  auto font = Gothic24();
  ASSERT_NE(font, nullptr);
  Canvas canvas(40, 40, 0xFFFFFFFF);
  const uint32_t background = 0xFF0000FF;
  // The ink is white with alpha 0 and the canvas white with alpha 0xFF, so a pixel of the cell
  // that was never written still shows.
  const int32_t advance = font->DrawChar(canvas.Target(), 4, 3, U'A', 0x00FFFFFF, &background);
  EXPECT_EQ(advance, 12);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const bool inCell = x >= 4 && x < 16 && y >= 3 && y < 27;
      const uint32_t p = canvas.At(x, y);
      if (!inCell) {
        EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
      } else {
        // Just two values are allowed: no blended shades, and the background loses its alpha too.
        EXPECT_TRUE(p == 0x000000FFu || p == 0x00FFFFFFu) << x << "," << y << " " << std::hex << p;
      }
    }
  }
}

TEST_F(PlatformFont, DrawingOffTheEdgeIsClipped) {
  auto font = Gothic24();
  ASSERT_NE(font, nullptr);
  Canvas canvas(8, 8, 0);
  // At -20 a 24-pixel cell reaches only columns or rows 0 to 3, at 3 and 7 it runs over the far
  // edge, and at 30 it misses the 8 x 8 canvas. No pixel is read back; the calls only have to
  // return.
  for (int32_t x : {-20, -5, 3, 7, 30})
    for (int32_t y : {-20, -5, 3, 7, 30}) font->DrawChar(canvas.Target(), x, y, U'\u3042', 0xFFFFFF, nullptr);
  SUCCEED();
}

TEST_F(PlatformFont, ShiftJisCodesMapToUnicode) {
  const std::vector<std::pair<uint16_t, char32_t>> cases = {
      {'A', U'A'},         {0xB1, U'\uFF71'},                         // half-width katakana
      {0x82A0, U'\u3042'}, {0x8140, U'\u3000'}, {0x815F, U'\uFF3C'},  // CP932's full-width backslash
      {0x8ABF, U'\u6F22'}, {0x8740, U'\u2460'},                       // NEC row 13
      {0x85FF, U'?'},                                                 // no character
  };
  for (auto [code, expected] : cases) EXPECT_EQ(platform::Cp932CharToUnicode(code), expected) << std::hex << code;
}

// The table made at build time says for every code what this machine's
// iconv says of exactly its bytes: one character, or '?' when iconv makes
// none or more than one of them.
TEST_F(PlatformFont, TheShiftJisTableMatchesIconvForEveryCode) {
  // Naming the byte order keeps a byte order mark out of the output, which would count as an extra
  // character.
  iconv_t handle = iconv_open("UTF-32LE", "CP932");
  ASSERT_NE(handle, reinterpret_cast<iconv_t>(-1));
  int differ = 0;
  // The counter is wider than 16 bits, since a uint16_t would wrap at 0xFFFF and never end the
  // loop.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    std::string bytes;
    // Codes up to 0xFF are one byte, the others two with the high byte first: 0x82A0 becomes 82
    // A0.
    if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
    bytes.push_back(static_cast<char>(code & 0xFF));
    // Clears any conversion state the previous code left behind, since many of them fail halfway.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    char32_t out[4] = {};
    char* at = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    char32_t expected = U'?';
    // All input must be used, and the second call flushes what iconv still holds back before the
    // output is measured. Exactly four bytes mean one character: 0x4142 reads as "A" and "B",
    // eight bytes, and stays '?'.
    if (iconv(handle, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
        iconv(handle, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1) &&
        sizeof out - outLeft == sizeof(char32_t)) {
      expected = out[0];
    }
    const char32_t got = platform::Cp932CharToUnicode(static_cast<uint16_t>(code));
    // The count grows only on a mismatch and covers all of them, while just the first ten are
    // printed.
    if (got != expected && differ++ < 10)
      ADD_FAILURE() << std::hex << code << ": " << static_cast<uint32_t>(got)
                    << " != " << static_cast<uint32_t>(expected);
  }
  iconv_close(handle);
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace emaki

namespace emaki {
namespace {

// The size search on the real faces: Gothic's widest advance is one em, so
// the first fitting width is the pitch; Mincho's is 2138/2048 em, so it
// needs one (normal) or two (double) pixels less.
TEST(RealFontPairs, ShrinkUntilTheWidestCharacterFits) {
  // This test has no fixture, so it chooses the fonts itself.
  test::UseIpaFontsOnly();
  struct Case {
    std::string face;
    int32_t normalWidth, normalMax, doubleWidth, doubleMax;
  };
  // For Mincho at pitch 12 the widest glyph measures 25, over the 24 allowed; at 11 it is 11 *
  // 2138 / 1024 = 22.97, or 23, and fits.
  for (const Case& c : {Case{test::kIpaGothicName, 12, 24, 24, 48}, Case{test::kIpaMinchoName, 11, 23, 22, 46}}) {
    FontPair pair;
    platform::FontRequest base;
    base.faceName = c.face;
    CreateFontPair(pair, base, 12, 24);
    ASSERT_TRUE(pair.normal && pair.doubled);
    // Request() tells the width the search settled on, which for Mincho is below the pitch passed
    // in.
    EXPECT_EQ(pair.normal->Request().width, c.normalWidth);
    EXPECT_EQ(pair.normal->Metrics().maxCharWidth, c.normalMax);
    EXPECT_EQ(pair.normal->Metrics().cellHeight, 24);
    EXPECT_EQ(pair.doubled->Request().width, c.doubleWidth);
    EXPECT_EQ(pair.doubled->Metrics().maxCharWidth, c.doubleMax);
    // The doubled font has twice the line height of 24, and narrowing it leaves that height alone.
    EXPECT_EQ(pair.doubled->Metrics().cellHeight, 48);
  }
}

}  // namespace
}  // namespace emaki
