// Text boxes: typed formatting, line splitting, the copy or keyed draw onto
// the destination, and everything borrowed given back.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "ipa_fonts.h"
#include "script/register_file.h"
#include "text/text_box.h"
#include "text_test_util.h"

namespace emaki {
namespace {

using test::RunFontCtrl;

// One row of the narrow formatter table. The arguments sit in a vector so that a row can hold
// none, too few or the wrong type, and expected is compared byte for byte, Shift-JIS pairs
// included.
struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  std::string expected;
};

// Each row drives FormatTextBox alone, with no surface or font. A width counts the sign, so "%05i"
// of -42 gives "-0042". A piece is a conversion plus the literal text up to the next percent sign:
// in "%q skipped %d" the words go with the unknown %q, and the 7 is still there for %d.
TEST(TextBoxFormat, PiecesAndConversions) {
  const std::vector<FormatCase> cases = {
      {"plain", {}, "plain"},
      {"%d pts", {FormatArg::Int(42)}, "42 pts"},
      {"[%5d]", {FormatArg::Int(42)}, "[   42]"},
      {"[%-5d]", {FormatArg::Int(42)}, "[42   ]"},
      {"%05i", {FormatArg::Int(-42)}, "-0042"},
      {"%x %X", {FormatArg::Int(255), FormatArg::Int(255)}, "ff FF"},
      {"%#x", {FormatArg::Int(255)}, "0xff"},
      {"%u", {FormatArg::Int(-1)}, "4294967295"},
      {"%c%c", {FormatArg::Int(0x141), FormatArg::Int('b')}, "Ab"},  // the low byte
      {"%s!", {FormatArg::Text("\x82\xa0")}, "\x82\xa0!"},
      {"%.1s|%3s", {FormatArg::Text("abc"), FormatArg::Text("x")}, "a|  x"},
      {"100%%", {}, "100%"},
      {"%% done %d", {FormatArg::Int(3)}, "% done 3"},
      {"50%", {}, "50"},
      // Missing or mismatched arguments print nothing; the text after stays.
      {"%d and %d", {FormatArg::Int(1)}, "1 and "},
      {"%s", {FormatArg::Int(1)}, ""},
      {"%d!", {FormatArg::Text("a")}, "!"},
      // Unknown conversions drop their piece and take no argument; %n too.
      {"%q skipped %d", {FormatArg::Int(7)}, "7"},
      {"a%n b%d", {FormatArg::Int(7)}, "a7"},
      {"%hd", {FormatArg::Int(7)}, ""},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(FormatTextBox(c.format, c.args), c.expected) << c.format;
}

// Output stops at 4083 bytes. The padded number fills that exactly, but 2100 two-byte kana make
// 4200 bytes, and a cut at 4083 would leave half a character, so the result is 4082. The last
// check passes the kana as the format itself, so literal text is bound by the same limit as an
// argument.
TEST(TextBoxFormat, OutputIsBoundedWithoutSplittingACharacter) {
  const FormatArg one = FormatArg::Int(1);
  EXPECT_EQ(FormatTextBox("%99999d", std::span(&one, 1)).size(), 4083u);
  std::string kana;
  for (int i = 0; i < 2100; ++i) kana += "\x82\xa0";
  const FormatArg text = FormatArg::Text(kana);
  const std::string out = FormatTextBox("%s", std::span(&text, 1));
  EXPECT_EQ(out.size(), 4082u);
  EXPECT_EQ(FormatTextBox(kana, {}).size(), 4082u);
}

// The wide formatter follows the same rules in UTF-16 units. Here %c keeps the low 16 bits, so
// 0x13042 prints as U+3042.
TEST(TextBoxFormat, WideConversions) {
  const std::vector<WideFormatArg> args = {WideFormatArg::Int(-5), WideFormatArg::Text(u"\u6F22\u5B57"),
                                           WideFormatArg::Int(0x13042)};
  EXPECT_EQ(FormatTextBoxW(u"%03d/%s/%c.", args), u"-05/\u6F22\u5B57/\u3042.");
  // With no arguments %x and %s print nothing, %% gives the one percent sign, and the unknown %q
  // takes the "!" after it along.
  EXPECT_EQ(FormatTextBoxW(u"%x%%%q!%s", {}), u"%");
}

// Arguments are resolved by their tag before formatting. A float is cut toward zero (-3.7 prints
// -3) and a register tag reads the register. For %s a number names the register where text starts,
// so both the plain 300 and register 101, which holds 300, print "reg".
TEST(TextBoxFormat, ScriptValuesByTag) {
  ResetRegisterFile();
  SetRegister(100, 77);
  SetRegister(101, 300);  // names the text at register 300
  StoreRegisterText(300, 4, "reg");
  // Register lookups go through these readers, so they must be set before the first
  // FormatTextBoxArgs call. They are global, which is why the test clears them again at the end.
  SetReferenceReaders({[](int32_t n, int32_t* out) {
                         if (!IsRegisterNumber(n)) return false;
                         *out = GetRegister(n);
                         return true;
                       },
                       nullptr, RegisterText});
  const Instruction pooled{kInstrPoolText, 0, kTagString, 0, "pool"};
  const std::vector<Instruction> values = {
      IntValue(5),
      Instruction{0, 0, kTagFloat, std::bit_cast<int32_t>(-3.7f), nullptr},
      Instruction{0, 0, kTagRegister, 100, nullptr},
      pooled,
      IntValue(300),
      Instruction{0, 0, kTagRegister, 101, nullptr},
  };
  EXPECT_EQ(FormatTextBoxArgs("%d %d %d %s %s %s", values), "5 -3 77 pool reg reg");
  // Only the first value is passed, so the second %d prints nothing while the bar before it stays.
  EXPECT_EQ(FormatTextBoxArgs("%d|%d", std::span(values).first(1)), "5|");
  SetReferenceReaders({});
  ResetRegisterFile();
}

constexpr int kDest = 20;
// Opaque black differs from the key and from drawn text, whose alpha byte is zero, so either one
// counts as a change.
constexpr uint32_t kDestPaper = 0xFF000000;
// Background colour of the box's own picture. It reaches the destination in copy mode and is left
// out in draw mode.
constexpr uint32_t kKey = 0xFF00FF00;

// Gives each test a 400 x 300 destination filled with paper and a box with usable defaults, so a
// test sets only the fields it is about. Font index 18 is 24 x 12, so with pitch 24 a two-byte
// character advances 24 and a single byte 12; the expected extents below rest on these numbers.
class TextBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseIpaFontsOnly();
    test::ResetTextModule();
    RunFontCtrl({273, 0, 1});
    RunFontCtrl({274, 0, "IPAGothic"});
    RunFontCtrl({289, 0, 24, 12, 400});
    RunFontCtrl({305, 18, 0, 0});
    RunFontCtrl({0});
    // Entry 1 is the text colour of the box, and entry 2 is used by the outline test.
    TextColourTables()[0][1] = 0xFFFFFFFF;
    TextColourTables()[0][2] = 0xFFFF0000;
    CreateSurfaceSlot(kDest, 400, 300, 0);
    FillSurface(kDest, nullptr, kDestPaper);
    box.destSurface = kDest;
    box.leftMargin = 5;
    box.topMargin = 6;
    box.destX = 30;
    box.destY = 40;
    box.width = 300;
    box.height = 120;
    box.font = 18;
    box.pitch = 24;
    box.textColour = 1;
  }
  void TearDown() override { test::ResetTextModule(); }

  // The pitch counts bytes, so the row is found on the byte pointer before the cast to 32-bit
  // pixels. There is no range check: x must stay below 400 and y below 300.
  uint32_t Pixel(int x, int y) const {
    const SurfaceRecord* s = SurfaceSlot(kDest);
    return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Pixels other than the paper, and their box.
  Rect Changed(int* count) const {
    // Starts inside out so that the first changed pixel sets all four sides. Right and bottom are
    // exclusive. With no change the rectangle stays inside out, so look at the count first.
    Rect r{1 << 30, 1 << 30, -1, -1};
    *count = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (Pixel(x, y) != kDestPaper) {
          ++*count;
          r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        }
    return r;
  }

  TextBoxLayout box;
};

// A line's end is the left margin 5 plus 12 per byte, so "CD" ends at 29 and "ABC" at 41. The byte
// 0x82 takes the following LF as its second half, which leaves one line of three units, also
// ending at 41. An empty line between two breaks still adds 24 to the bottom.
TEST_F(TextBoxTest, LinesSplitAtEveryKindOfBreak) {
  struct Case {
    const char* why;
    std::string text;
    int lines;
    int32_t lastLineEnd;
  };
  const std::vector<Case> cases = {
      {"CR LF is one break", "AB\r\nCD", 2, 29},           {"LF CR is one break", "AB\n\rC", 2, 17},
      {"lone CR and lone LF", "A\rB\nC", 3, 17},           {"two LF are two breaks", "A\n\nBC", 3, 29},
      {"a trailing break starts no line", "ABC\n", 1, 41}, {"a lead byte keeps its next byte", "\x82\nA", 1, 41},
  };
  for (const Case& c : cases) {
    PrintTextBox(box, c.text, {});
    // The box is reused, yet a one-line case after a three-line one expects bottom 30, so each
    // print has to start its extents afresh.
    const TextExtent& e = BoxTextExtent();
    EXPECT_EQ(e[kExtentTopLineY], 6) << c.why;
    EXPECT_EQ(e[kExtentBottom], 6 + 24 * c.lines) << c.why;
    EXPECT_EQ(e[kExtentBottomLineX], c.lastLineEnd) << c.why;
  }
}

// The second line is the wider: 24 for the kana and 24 for "AB" take it from 5 to 53, and two
// lines take the bottom from 6 to 54. The margins are not added at the destination, so the 48 x 48
// rectangle starts exactly at destX, destY.
TEST_F(TextBoxTest, CopyModeCopiesTheExtentRectangleWithoutKey) {
  PrintTextBox(box, "%d\n\x82\xa0%s", std::vector{FormatArg::Int(12), FormatArg::Text("AB")});
  const TextExtent expected = {5, 6, 53, 54, 5, 6, 53, 54};
  EXPECT_EQ(BoxTextExtent(), expected);
  int count = 0;
  const Rect changed = Changed(&count);
  // (5, 6)-(53, 54) of the box picture lands at (30, 40), key colour and all.
  EXPECT_EQ(changed, (Rect{30, 40, 78, 88}));
  EXPECT_EQ(Pixel(30, 40), kKey);
}

// Two half-width letters fill one 24 x 24 cell at (30, 40). Inside it a pixel is either untouched
// paper or text, whose alpha byte is zero; a key pixel would fail the loop.
TEST_F(TextBoxTest, DrawModeKeysOutTheBackground) {
  box.drawMode = 1;
  box.leftMargin = 0;
  box.topMargin = 0;
  PrintTextBox(box, "AB", {});
  int count = 0;
  const Rect changed = Changed(&count);
  EXPECT_GT(count, 20);
  EXPECT_GE(changed.left, 30);
  EXPECT_LE(changed.right, 30 + 24);
  EXPECT_GE(changed.top, 40);
  EXPECT_LE(changed.bottom, 40 + 24);
  for (int y = changed.top; y < changed.bottom; ++y)
    for (int x = changed.left; x < changed.right; ++x)
      EXPECT_TRUE(Pixel(x, y) == kDestPaper || Pixel(x, y) == 0x00FFFFFFu) << x << "," << y;
}

// Layout runs at twice the size, but the stored extents must match those of a plain box: two
// letters of 12 by one line of 24.
TEST_F(TextBoxTest, SmoothBoxLaysOutDoubleAndKeepsExtentsUndoubled) {
  box.drawMode = 1;
  box.smooth = 1;
  box.leftMargin = 0;
  box.topMargin = 0;
  PrintTextBox(box, "AB", {});
  const TextExtent expected = {0, 0, 24, 24, 0, 0, 24, 24};
  EXPECT_EQ(BoxTextExtent(), expected);
  int count = 0;
  const Rect changed = Changed(&count);
  EXPECT_GT(count, 0);
  EXPECT_GE(changed.left, 30);
  EXPECT_LE(changed.right, 30 + 24);
  EXPECT_LE(changed.bottom, 40 + 24);
  // While this is 1, DrawingScale() returns 1, so a changed value left behind would alter the
  // scale of later text.
  EXPECT_EQ(SmoothTextOff(), 0);
}

// Offsets 0 to 7 are the one-pixel ring around the character. Red must survive beside the white
// text drawn over it.
TEST_F(TextBoxTest, OutlinedBoxDrawsBothColours) {
  box.drawMode = 1;
  box.outlineFirst = 0;
  box.outlineLast = 7;
  box.outlineColour = 2;
  PrintTextBox(box, "\x8a\xbf", {});
  int red = 0, white = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      red += Pixel(x, y) == 0x00FF0000u;
      white += Pixel(x, y) == 0x00FFFFFFu;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(white, 0);
}

// Printing uses surface slot 0 and object 0, which may already be in use. The test fills both and
// gives the settings values that conflict with the box: smoothing off against box.smooth, and
// default font 3 against the configured 18. A missed restore then shows up in the checks.
TEST_F(TextBoxTest, BorrowedSlotObjectAndSettingsComeBack) {
  CreateSurfaceSlot(0, 4, 3, 0);
  FillSurface(0, nullptr, 0xFF123456);
  ObjectRecord* o = AllocObject(0);
  (*o)[kPosX] = 99;
  (*o)[kSourceSurface] = 7;
  SmoothTextOff() = 1;
  DefaultFontIndex() = 3;
  ConfiguredFontIndex() = 18;
  box.font = -1;  // the configured default
  box.smooth = 1;
  PrintTextBox(box, "A", {});
  EXPECT_GT(BoxTextExtent()[kExtentRight], 5);
  // Looked up again after the print instead of keeping a record pointer across it.
  const SurfaceRecord* s = SurfaceSlot(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 4);
  EXPECT_EQ(s->height, 3);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(s->pixels)[0], 0xFF123456u);
  ASSERT_EQ(GetObject(0), o);
  EXPECT_EQ((*o)[kPosX], 99);
  EXPECT_EQ((*o)[kSourceSurface], 7);
  EXPECT_EQ(SmoothTextOff(), 1);
  EXPECT_EQ(DefaultFontIndex(), 3);
}

// Four kana run from 5 to 101, past the width of 50, and the second line starts at 6 + 24 = 30,
// just below the last row of the picture.
TEST_F(TextBoxTest, TextNeverLeavesTheBox) {
  box.width = 50;
  box.height = 30;
  for (int32_t mode : {0, 1}) {
    // Wipes what the previous mode drew, which Changed() would otherwise count again.
    FillSurface(kDest, nullptr, kDestPaper);
    box.drawMode = mode;
    PrintTextBox(box, "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\nABC", {});
    EXPECT_GT(BoxTextExtent()[kExtentRight], 50);  // laid out past the box...
    int count = 0;
    const Rect changed = Changed(&count);
    EXPECT_GT(count, 0);
    // ...but only the box's own picture reaches the destination.
    EXPECT_GE(changed.left, 30) << mode;
    EXPECT_GE(changed.top, 40) << mode;
    EXPECT_LE(changed.right, 30 + 50) << mode;
    EXPECT_LE(changed.bottom, 40 + 30) << mode;
  }
}

// Slot 0 and object 0 are empty beforehand here, so giving them back means both are null again.
TEST_F(TextBoxTest, EmptyTextDrawsNothingAndLeavesNoSurfaceOrObject) {
  PrintTextBox(box, "", {});
  int count = 0;
  Changed(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SurfaceSlot(0), nullptr);
  EXPECT_EQ(GetObject(0), nullptr);
}

// The wide and script value entry points lay out like the narrow one: a digit of 12 and a kana of
// 24, then three digits of 12, each after the left margin of 5.
TEST_F(TextBoxTest, WideAndScriptValueBoxesDrawToo) {
  box.drawMode = 1;
  PrintTextBoxW(box, u"%d\u3042", std::vector{WideFormatArg::Int(5)});
  EXPECT_EQ(BoxTextExtent()[kExtentRight], 5 + 12 + 24);
  PrintTextBoxArgs(box, "%d%d", std::vector{IntValue(1), IntValue(23)});
  EXPECT_EQ(BoxTextExtent()[kExtentRight], 5 + 36);
}

}  // namespace
}  // namespace emaki
