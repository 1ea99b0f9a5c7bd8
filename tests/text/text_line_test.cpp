// Lines of message text drawn with IPA Gothic: pen, extents and where ink
// lands, exactly for layout and coarsely for glyph pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipa_fonts.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "text/glyphs.h"
#include "text_test_util.h"

namespace emaki {
namespace {

using test::RunFontCtrl;

constexpr int kTextObject = 5;
constexpr int kTextSurface = 10;
constexpr uint32_t kKey = 0xFF00FF00;
constexpr int32_t kFontIndex = 18;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGrey = 0xFF808080;

const std::string kJapanese = "\x82\xa0\x82\xa2\x82\xa4\x8a\xbf\x8e\x9a";  // あいう漢字

class TextLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseIpaFontsOnly();
    test::ResetTextModule();
    // Slot 0: IPA Gothic; size 0: 24 x 12; index 18 and the ruby index 6.
    RunFontCtrl({273, 0, 1});
    RunFontCtrl({274, 0, test::kIpaGothicName.c_str()});
    RunFontCtrl({289, 0, 24, 12, 400});
    RunFontCtrl({289, 1, 12, 6, 400});
    RunFontCtrl({305, kFontIndex, 0, 0});
    RunFontCtrl({305, 6, 0, 1});
    RunFontCtrl({0});
    auto& colours = TextColourTables()[0];
    colours[1] = kWhite;
    colours[2] = kRed;
    colours[3] = kBlue;
    colours[4] = kGrey;
    ObjectRecord* o = AllocObject(kTextObject);
    (*o)[kSourceSurface] = kTextSurface;
    MakeSurface(400, 120);
    window.textObject = kTextObject;
    window.font = kFontIndex;
    window.pitch = 24;
    window.lineHeight = 24;
    window.colours = {1, -1, 2, -1, -1, 0, 0};
    window.rubyFont = 6;
    window.rubyPitch = 12;
    window.rubyLineHeight = 12;
    window.rubyColours = {3, -1, 4, -1, -1, 0, 0};
    window.penX = 10;
    window.penY = 30;
    ResetTextExtent(WindowTextExtent(), window.penX, window.penY);
    ResetTextExtent(BoxTextExtent(), window.penX, window.penY);
  }
  void TearDown() override { test::ResetTextModule(); }

  void MakeSurface(int w, int h) {
    CreateSurfaceSlot(kTextSurface, w, h, 0);
    FillSurface(kTextSurface, nullptr, kKey);
  }
  uint32_t Pixel(int x, int y) const {
    const SurfaceRecord* s = SurfaceSlot(kTextSurface);
    return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Pixels of one value, and the box around them.
  struct Ink {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  Ink InkOf(uint32_t value) const {
    Ink ink;
    const SurfaceRecord* s = SurfaceSlot(kTextSurface);
    for (int y = 0; y < s->height; ++y) {
      for (int x = 0; x < s->width; ++x) {
        if (Pixel(x, y) != value) continue;
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
    return ink;
  }
  int CountOtherThan(std::initializer_list<uint32_t> allowed) const {
    const SurfaceRecord* s = SurfaceSlot(kTextSurface);
    int n = 0;
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x)
        if (std::find(allowed.begin(), allowed.end(), Pixel(x, y)) == allowed.end()) ++n;
    return n;
  }

  TextWindow window;
};

// GDI text writes colour bytes and a zero alpha byte.
constexpr uint32_t Drawn(uint32_t colour) { return colour & 0xFFFFFF; }

TEST(CharAdvanceFormula, HalfPitchPerByteRoundedUp) {
  struct Case {
    int32_t scale, pitch, units, advance;
  };
  for (const Case& c : {Case{1, 24, 1, 12}, Case{1, 24, 2, 24}, Case{1, 13, 1, 7}, Case{1, 13, 2, 13},
                        Case{2, 13, 1, 14}, Case{2, 13, 2, 26}, Case{1, 13, 3, 20}, Case{1, 0, 2, 0}}) {
    EXPECT_EQ(CharAdvance(c.scale, c.pitch, c.units), c.advance) << c.pitch << " " << c.units;
  }
}

TEST_F(TextLineTest, JapaneseLineAdvancesByPitchAndExtentsFollow) {
  // Five full-width characters, two half-width, an escaped '#'.
  DrawTextLine(window, kJapanese + "AB\\#");
  EXPECT_EQ(window.penX, 10 + 5 * 24 + 2 * 12 + 12);
  EXPECT_EQ(window.penY, 30);
  EXPECT_EQ(window.lineChars, 13);
  const TextExtent expected = {10, 30, 166, 54, 10, 30, 166, 54};
  EXPECT_EQ(WindowTextExtent(), expected);
  EXPECT_EQ(BoxTextExtent(), expected);
  // Ink only in the text colour, inside the line's cells.
  const Ink ink = InkOf(Drawn(kWhite));
  EXPECT_GT(ink.count, 300);
  EXPECT_EQ(CountOtherThan({kKey, Drawn(kWhite)}), 0);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 166);
  EXPECT_GE(ink.top, 30);
  EXPECT_LE(ink.bottom, 54);
}

TEST_F(TextLineTest, EachCharacterInksOnlyItsOwnCell) {
  const std::string chars[] = {"\x82\xa0", "\x8a\xbf", "A", "g"};
  for (const std::string& c : chars) {
    MakeSurface(400, 120);
    window.penX = 40;
    DrawTextLine(window, c);
    const int32_t advance = window.penX - 40;
    const Ink ink = InkOf(Drawn(kWhite));
    EXPECT_GT(ink.count, 5) << c;
    EXPECT_GE(ink.left, 40) << c;
    EXPECT_LE(ink.right, 40 + advance) << c;
    EXPECT_GE(ink.top, 30) << c;
    EXPECT_LE(ink.bottom, 30 + 24) << c;  // the cell: ascent 20 + descent 4
  }
}

TEST_F(TextLineTest, ExtentsGrowOverLinesWithStrictComparisons) {
  DrawTextLine(window, "ABC");  // 10..46 at y 30
  window.penX = 4;
  window.penY = 54;
  DrawTextLine(window, "A");  // 4..16 at y 54
  window.penX = 30;
  window.penY = 54;
  DrawTextLine(window, "AB");  // ends at 54 on the same bottom line, further right
  const TextExtent expected = {4, 30, 54, 78, 10, 30, 54, 78};
  EXPECT_EQ(WindowTextExtent(), expected);
}

TEST_F(TextLineTest, DoubleScaleUsesTheDoubleFontAndStoresUndoubledExtents) {
  (*GetObject(kTextObject))[kEffectKind] = kHalfSizeEffectKind;
  ASSERT_EQ(DrawingScale(window), 2);
  window.penX = 20;
  window.penY = 60;
  ResetTextExtent(WindowTextExtent(), 10, 30);
  DrawTextLine(window,
               "\x82\xa0"
               "A");
  EXPECT_EQ(window.penX, 20 + 48 + 24);
  EXPECT_EQ(window.lineChars, 3);
  const TextExtent expected = {10, 30, 46, 54, 10, 30, 46, 54};
  EXPECT_EQ(WindowTextExtent(), expected);
  const Ink ink = InkOf(Drawn(kWhite));
  EXPECT_GE(ink.top, 60);
  EXPECT_LE(ink.bottom, 60 + 48);  // the double font's cell
  EXPECT_GT(ink.bottom - ink.top, 24);
  SmoothTextOff() = 1;
  EXPECT_EQ(DrawingScale(window), 1);
}

TEST_F(TextLineTest, DropShadowIsOnePixelDownRight) {
  window.flags = kTextFlagOutline;
  window.colours[kOutlineFirstWord] = 0;
  window.colours[kOutlineLastWord] = 0;
  window.colours[kBackgroundColourWord] = 3;  // opaque only in the outline pass now
  DrawTextLine(window, "\x8a\xbf");
  EXPECT_EQ(window.penX, 34);  // put back after the pass, advanced once by the main pass
  EXPECT_EQ(window.lineChars, 2);
  const Ink shadow = InkOf(Drawn(kRed));
  const Ink text = InkOf(Drawn(kWhite));
  const Ink paper = InkOf(Drawn(kBlue));
  EXPECT_GT(shadow.count, 0);
  EXPECT_GT(text.count, 0);
  // The shadow pass filled its own cell, one pixel down and right.
  EXPECT_EQ(paper.left, 11);
  EXPECT_EQ(paper.top, 31);
  EXPECT_EQ(paper.right, 11 + 24);
  EXPECT_EQ(paper.bottom, 31 + 24);
}

TEST_F(TextLineTest, OutlineRanges) {
  struct Case {
    const char* why;
    int32_t first, last;
    bool outlined;
  };
  for (const Case& c :
       {Case{"one-pixel ring", 0, 7, true}, Case{"first above last: no pass", 5, 2, false},
        Case{"no first: no pass", -1, 7, false}, Case{"rings past the table stop there", 70, 99, true}}) {
    MakeSurface(400, 120);
    window.penX = 10;
    window.flags = kTextFlagOutline;
    window.colours[kOutlineFirstWord] = c.first;
    window.colours[kOutlineLastWord] = c.last;
    window.colours[kBackgroundColourWord] = 3;
    DrawTextLine(window, "A");
    EXPECT_EQ(InkOf(Drawn(kRed)).count > 0, c.outlined) << c.why;
    EXPECT_GT(InkOf(Drawn(kWhite)).count, 0) << c.why;
    if (!c.outlined) {
      EXPECT_EQ(InkOf(Drawn(kBlue)).count, 0) << c.why;  // transparent main pass
    }
  }
}

// The outline passes without background cells leave exactly what plain
// lines in the outline colour at each offset, then the text, leave.
TEST_F(TextLineTest, OutlineEqualsOneLinePerOffset) {
  struct Case {
    const char* why;
    int32_t first, last;
    bool halfSize;
  };
  const std::string line = kJapanese + "Ag";
  for (const Case& c :
       {Case{"one-pixel ring", 0, 7, false}, Case{"drop shadow", 0, 0, false}, Case{"two rings", 0, 23, false},
        Case{"outer ring only", 48, 79, false}, Case{"one-pixel ring at double size", 0, 7, true}}) {
    (*GetObject(kTextObject))[kEffectKind] = c.halfSize ? kHalfSizeEffectKind : 0;
    const int32_t scale = DrawingScale(window);
    MakeSurface(400, 120);
    TextWindow plain = window;
    plain.flags = 0;
    plain.colours[kTextColourWord] = 2;  // the outline colour
    for (int32_t k = c.first; k <= c.last; ++k) {
      plain.penX = window.penX + OutlineOffsetTable()[k].dx * scale;
      plain.penY = window.penY + OutlineOffsetTable()[k].dy * scale;
      DrawTextLine(plain, line);
    }
    plain = window;
    plain.flags = 0;
    DrawTextLine(plain, line);
    const SurfaceRecord* shown = SurfaceSlot(kTextSurface);
    const std::vector<uint8_t> expected(shown->pixels, shown->pixels + shown->pitch * shown->height);

    MakeSurface(400, 120);
    const SurfaceRecord* s = SurfaceSlot(kTextSurface);
    TextWindow outlined = window;
    outlined.flags = kTextFlagOutline;
    outlined.colours[kOutlineFirstWord] = c.first;
    outlined.colours[kOutlineLastWord] = c.last;
    DrawTextLine(outlined, line);
    EXPECT_EQ(outlined.penX, plain.penX) << c.why;
    EXPECT_EQ(outlined.lineChars, plain.lineChars) << c.why;
    for (int y = 0; y < s->height; ++y) {
      for (int x = 0; x < s->width; ++x) {
        const uint32_t want = reinterpret_cast<const uint32_t*>(expected.data() + y * s->pitch)[x];
        ASSERT_EQ(Pixel(x, y), want) << c.why << " first differing pixel at " << x << ", " << y;
      }
    }
    EXPECT_GT(InkOf(Drawn(kRed)).count, 0) << c.why;
  }
}

TEST_F(TextLineTest, ColourIndicesOutsideTheTableDrawNothingButAdvance) {
  window.colours[kTextColourWord] = 256;
  DrawTextLine(window, "AB");
  EXPECT_EQ(window.penX, 34);
  EXPECT_EQ(CountOtherThan({kKey}), 0);
}

TEST_F(TextLineTest, MarkIsCentredAboveEveryCharacter) {
  window.rubyMark[0] = '\x81';  // ・
  window.rubyMark[1] = '\x45';
  ResetTextExtent(WindowTextExtent(), 10, 30);
  DrawTextLine(window, "\x82\xa0\x82\xa2");
  const Ink mark = InkOf(Drawn(kBlue));
  EXPECT_GT(mark.count, 0);
  // Above the line, within the ruby cell of each character's centre.
  EXPECT_GE(mark.top, 30 - 12);
  EXPECT_LE(mark.bottom, 30);
  EXPECT_GE(mark.left, 10 + (24 - 12) / 2);
  EXPECT_LE(mark.right, 10 + 24 + (24 - 12) / 2 + 12);
  EXPECT_EQ(WindowTextExtent()[kExtentTop], 18);
}

TEST_F(TextLineTest, CustomGlyphReplacesTheCharacterWithItsWidth) {
  // A 6 x 4 sheet picture: a red block keyed by green.
  CreateSurfaceSlot(50, 8, 8, 0);
  FillSurface(50, nullptr, kKey);
  const Rect block{1, 2, 7, 6};
  FillSurface(50, &block, 0xFF112233);
  RunFontCtrl({512, 50, "sheet"});
  RunFontCtrl({528, 0, 0, 0, 1, 2, 6, 4, 0, 0});
  RunFontCtrl({544, 0, "h", 0, 3});
  RunFontCtrl({545, 0, 0, 0, 0});
  EXPECT_EQ(FindGlyph("h", 0, 0), 0);
  EXPECT_EQ(FindGlyph("z", 0, 0), -1);
  EXPECT_EQ(FindGlyph("h", 1, 0), -1);
  EXPECT_EQ(FindGlyphW(u"h", 0, 0), 0);
  DrawTextLine(window, "#h#z");
  EXPECT_EQ(window.lineChars, 4);  // the glyph's 3 units, then 'z' as 1
  EXPECT_EQ(window.penX, 10 + 36 + 12);
  // Tinted with the text colour (tone 0): every block pixel, nothing else.
  const Ink glyph = InkOf(0xFFFFFFFF);
  EXPECT_EQ(glyph.count, 24);
  EXPECT_EQ(glyph.left, 10);
  EXPECT_EQ(glyph.top, 30);
  // Own colours when the main-pass flag is set.
  MakeSurface(400, 120);
  RunFontCtrl({544, 0, "h", 1, 3});
  window.penX = 10;
  DrawTextLine(window, "#h");
  EXPECT_EQ(InkOf(0xFF112233).count, 24);
}

TEST_F(TextLineTest, WideTextTakesWidthsFromCodeUnits) {
  DrawTextLineW(window, u"\u3042A\uFF71\U00020B9F");
  // あ 2, A 1, half-width ｱ 1, a surrogate pair 2.
  EXPECT_EQ(window.lineChars, 6);
  EXPECT_EQ(window.penX, 10 + 24 + 12 + 12 + 24);
  EXPECT_GT(InkOf(Drawn(kWhite)).count, 0);
}

// A slot naming a face this machine does not have (a Windows face) draws with
// a Japanese default face at that size, and says once which face stood in.
TEST_F(TextLineTest, SlotNamingAnAbsentFaceDrawsWithADefaultFace) {
  const std::string msGothic =
      "\x82l\x82r \x83S\x83V\x83"
      "b\x83N";  // ＭＳ ゴシック
  std::vector<std::string> lines;
  platform::SetLogCapture([&](uint32_t, const std::string& line) { lines.push_back(line); });
  RunFontCtrl({273, 1, 1});
  RunFontCtrl({274, 1, msGothic.c_str()});
  RunFontCtrl({305, 20, 1, 0});
  RunFontCtrl({305, 21, 1, 1});
  RunFontCtrl({0});
  platform::SetLogCapture(nullptr);
  ASSERT_NE(FontHandleTable()[1][0].normal, nullptr);
  ASSERT_NE(FontHandleTable()[1][0].doubled, nullptr);
  window.font = 20;
  DrawTextLine(window, kJapanese);
  EXPECT_EQ(window.penX, 10 + 5 * 24);
  EXPECT_GT(InkOf(Drawn(kWhite)).count, 100);
  // One line for the name, not one per size row.
  int said = 0;
  for (const std::string& line : lines) {
    if (line.find(platform::Cp932ToUtf8(msGothic)) == std::string::npos) continue;
    ++said;
    EXPECT_NE(line.find("IPA"), std::string::npos) << line;
  }
  EXPECT_EQ(said, 1);
}

// A face this machine has but does not list (proportional, as IPA P Gothic;
// so DejaVu Sans on a desktop) draws by its own name, under any of its
// names: no line says it is missing.
TEST_F(TextLineTest, SlotNamingAnInstalledUnlistedFaceSaysNothing) {
  const std::string ipaPGothic =
      "IPA P\x83S\x83V\x83"
      "b\x83N";  // IPA Pゴシック
  for (const std::string& name : {ipaPGothic, std::string("IPAPGothic"), std::string("ipapgothic")}) {
    SCOPED_TRACE(name);
    SetUp();
    std::vector<std::string> lines;
    platform::SetLogCapture([&](uint32_t, const std::string& line) { lines.push_back(line); });
    RunFontCtrl({273, 1, 1});
    RunFontCtrl({274, 1, name.c_str()});
    RunFontCtrl({305, 20, 1, 0});
    RunFontCtrl({0});
    platform::SetLogCapture(nullptr);
    ASSERT_NE(FontHandleTable()[1][0].normal, nullptr);
    EXPECT_EQ(FontHandleTable()[1][0].normal->FamilyName(), "IPAPGothic");
    for (const std::string& line : lines) EXPECT_EQ(line.find("not installed"), std::string::npos) << line;
    TearDown();
  }
}

// A slot that gives no face (no names, or switched off) still draws: with
// the stand-in face at the size row of its index, as the slot naming IPA
// Gothic draws its own face at that row.
TEST_F(TextLineTest, SlotWithoutAUsableFaceDrawsWithTheStandInAtItsSizeRow) {
  struct Case {
    const char* why;
    int32_t enabled;
    const std::string* name;
  };
  const Case cases[] = {
      {"enabled, no names", 1, nullptr},
      {"disabled, names IPA Gothic", 0, &test::kIpaGothicName},
      {"disabled, no names", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    RunFontCtrl({273, 2, c.enabled});
    if (c.name) RunFontCtrl({274, 2, c.name->c_str()});
    RunFontCtrl({305, 20, 2, 0});  // 24 x 12
    RunFontCtrl({305, 21, 2, 1});  // 12 x 6
    RunFontCtrl({0});
    for (int size : {0, 1}) {
      const FontPair& pair = FontHandleTable()[2][size];
      ASSERT_NE(pair.normal, nullptr) << size;
      ASSERT_NE(pair.doubled, nullptr) << size;
      EXPECT_EQ(pair.normal->Metrics().cellHeight, size == 0 ? 24 : 12);
      EXPECT_EQ(pair.doubled->Metrics().cellHeight, size == 0 ? 48 : 24);
    }
    window.font = 20;
    DrawTextLine(window, kJapanese);
    EXPECT_EQ(window.penX, 10 + 5 * 24);
    const Ink ink = InkOf(Drawn(kWhite));
    EXPECT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + 5 * 24);
    EXPECT_GE(ink.top, 30);
    EXPECT_LE(ink.bottom, 30 + 24);
    TearDown();
  }
}

TEST_F(TextLineTest, MissingFontDrawsNothingButStillLaysOut) {
  window.font = 40;  // an index with no entry
  DrawTextLine(window, "AB");
  EXPECT_EQ(window.penX, 34);
  EXPECT_EQ(CountOtherThan({kKey}), 0);
}

}  // namespace
}  // namespace emaki
