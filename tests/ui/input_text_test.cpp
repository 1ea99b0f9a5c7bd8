// The field text operations: the class table, character widths in both
// encodings, the wrapped layout, the commit filter and the escape.
#include "ui/input_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emaki {
namespace {

std::vector<uint8_t> Sjis(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Utf16(const std::u16string& s) {
  std::vector<uint8_t> out;
  for (char16_t u : s) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

InputTextView SjisView(const std::vector<uint8_t>& b) { return {b, FieldEncoding::kShiftJis}; }
InputTextView Utf16View(const std::vector<uint8_t>& b) { return {b, FieldEncoding::kUtf16}; }

// U+1F600 as a surrogate pair; U+3042 あ, U+FF71 ｱ.
const std::u16string kPair = u"\xD83D\xDE00";

TEST(InputText, ClassTableHoldsEveryByteInItsClass) {
  struct Range {
    int first, last;
    uint8_t cls;
  };
  // As listed: the control bytes, lead bytes, "%" and "\", punctuation,
  // space and "_", half-width katakana, letters, digits.
  const Range ranges[] = {
      {0x00, 0x1F, 0}, {0x7F, 0x80, 0}, {0xA0, 0xA0, 0}, {0xFD, 0xFF, 0}, {0x81, 0x9F, 1}, {0xE0, 0xFC, 1},
      {0x25, 0x25, 2}, {0x5C, 0x5C, 2}, {0x21, 0x24, 3}, {0x26, 0x2F, 3}, {0x3A, 0x40, 3}, {0x5B, 0x5B, 3},
      {0x5D, 0x5E, 3}, {0x60, 0x60, 3}, {0x7B, 0x7E, 3}, {0x20, 0x20, 4}, {0x5F, 0x5F, 4}, {0xA1, 0xDF, 5},
      {0x41, 0x5A, 6}, {0x61, 0x7A, 6}, {0x30, 0x39, 7},
  };
  std::vector<int> seen(256, 0);
  for (const Range& r : ranges) {
    for (int b = r.first; b <= r.last; ++b) {
      EXPECT_EQ(InputCharClasses()[static_cast<size_t>(b)], r.cls) << std::hex << b;
      ++seen[static_cast<size_t>(b)];
    }
  }
  for (int b = 0; b < 256; ++b) EXPECT_EQ(seen[static_cast<size_t>(b)], 1) << "byte " << std::hex << b;
}

struct WidthCase {
  const char* why;
  std::vector<uint8_t> text;
  FieldEncoding encoding;
  int32_t pos;
  int32_t bytes, columns;
};

TEST(InputText, NextCharWidthInBothEncodings) {
  const auto s = FieldEncoding::kShiftJis;
  const auto u = FieldEncoding::kUtf16;
  const std::vector<WidthCase> cases = {
      {"a single byte", Sjis("A"), s, 0, 1, 1},
      {"a double-byte character", Sjis("\x82\xA0"), s, 0, 2, 2},
      {"a double-byte character whose trail is \\", Sjis("\x95\x5C"), s, 0, 2, 2},
      {"half-width katakana", Sjis("\xB1"), s, 0, 1, 1},
      {"the terminator", Sjis("A"), s, 1, 0, 0},
      {"a lead byte before the terminator stands alone", Sjis(std::string("\x82\0", 2)), s, 0, 1, 1},
      {"a lead byte at the end of the buffer stands alone", Sjis("\x82"), s, 0, 1, 1},
      {"a code below 256", Utf16(u"A"), u, 0, 2, 1},
      {"a Latin-1 letter", Utf16(u"\u00E9"), u, 0, 2, 1},
      {"a full-width character", Utf16(u"\u3042"), u, 0, 2, 2},
      {"half-width katakana U+FF61", Utf16(u"\uFF61"), u, 0, 2, 1},
      {"half-width katakana U+FF9F", Utf16(u"\uFF9F"), u, 0, 2, 1},
      {"U+FF60 is full width", Utf16(u"\uFF60"), u, 0, 2, 2},
      {"U+FFA0 is full width", Utf16(u"\uFFA0"), u, 0, 2, 2},
      {"U+3061 is full width (only codes above U+FEFF)", Utf16(u"\u3061"), u, 0, 2, 2},
      {"a surrogate pair", Utf16(kPair), u, 0, 4, 2},
      {"a high surrogate with no low one",
       Utf16(u"\xD83D"
             u"A"),
       u, 0, 2, 2},
      {"a high surrogate before the terminator", Utf16(u"\xD83D"), u, 0, 2, 2},
      {"half a unit at the end", {0x41}, u, 0, 0, 0},
      {"the terminator", Utf16(u"A"), u, 2, 0, 0},
  };
  for (const WidthCase& c : cases) {
    CharStep step;
    const int32_t next = NextCharWidth(&step, {c.text, c.encoding}, c.pos);
    EXPECT_EQ(step.bytes, c.bytes) << c.why;
    EXPECT_EQ(step.columns, c.columns) << c.why;
    EXPECT_EQ(next, c.pos + c.bytes) << c.why;
  }
}

TEST(InputText, PrevCharWidthFindsTheCharacterStart) {
  struct Case {
    const char* why;
    std::vector<uint8_t> text;
    FieldEncoding encoding;
    int32_t pos;
    int32_t start, bytes, columns;
  };
  const auto s = FieldEncoding::kShiftJis;
  const auto u = FieldEncoding::kUtf16;
  const std::vector<Case> cases = {
      {"the start", Sjis("AB"), s, 0, 0, 0, 0},
      {"a single byte", Sjis("AB"), s, 2, 1, 1, 1},
      // 0x5C as a trail byte is not a character of its own.
      {"a double-byte character ending in 0x5C", Sjis("A\x95\x5C"), s, 3, 1, 2, 2},
      {"after katakana and a kanji", Sjis("\xB1\x8A\xBF"), s, 3, 1, 2, 2},
      {"katakana", Sjis("\xB1\x8A\xBF"), s, 1, 0, 1, 1},
      {"a surrogate pair", Utf16(u"A" + kPair), u, 6, 2, 4, 2},
      {"a low surrogate alone", Utf16(u"A\xDE00"), u, 4, 2, 2, 2},
      {"a code unit", Utf16(u"A\u3042"), u, 4, 2, 2, 2},
  };
  for (const Case& c : cases) {
    CharStep step;
    EXPECT_EQ(PrevCharWidth(&step, {c.text, c.encoding}, c.pos), c.start) << c.why;
    EXPECT_EQ(step.bytes, c.bytes) << c.why;
    EXPECT_EQ(step.columns, c.columns) << c.why;
  }
}

TEST(InputText, LengthStopsAtTheTerminator) {
  EXPECT_EQ(InputTextLength(SjisView(Sjis(std::string("AB\x82\xA0\0CD", 7)))), 4);
  EXPECT_EQ(InputTextLength(Utf16View(Utf16(u"AB" + kPair + u'\0' + u"C"))), 8);
}

TEST(InputText, WrappedLinesPlaceEachPosition) {
  // Four columns a line: "abc" then あ (two columns) wraps; the line of
  // いう is full, so the position after it stands on the next line while it
  // is below the limit.
  const std::vector<uint8_t> text = Sjis("abc\x82\xA0\x82\xA2\x82\xA4");
  struct Case {
    int32_t limit, byteCount;
    int32_t line, column;
    bool atEnd;
  };
  const Case cases[] = {
      {100, 0, 0, 0, false}, {100, 3, 0, 3, false},
      {100, 5, 1, 2, false}, {100, 7, 2, 0, false},  // after い the line is full
      {100, 9, 2, 2, true},  {100, 99, 2, 2, true},
      {7, 9, 1, 6, true},  // う starts at the limit: it does not wrap, and the end stays on its line
  };
  for (const Case& c : cases) {
    const WrappedPlace p = CountWrappedLines(c.limit, 4, SjisView(text), c.byteCount);
    EXPECT_EQ(p.line, c.line) << c.byteCount << " limit " << c.limit;
    EXPECT_EQ(p.column, c.column) << c.byteCount << " limit " << c.limit;
    EXPECT_EQ(p.atEnd, c.atEnd) << c.byteCount << " limit " << c.limit;
  }
}

TEST(InputText, CharactersFromTheLimitOnDoNotWrap) {
  // At the limit the full line keeps its characters: the composition shown
  // after a full text stays on the caret's line.
  const std::vector<uint8_t> text = Sjis("ab\x82\xA0\x82\xA2");
  const WrappedPlace p = CountWrappedLines(4, 4, SjisView(text), 6);
  EXPECT_EQ(p.line, 0);
  EXPECT_EQ(p.column, 6);
}

TEST(InputText, FindLineColumnGoesToTheColumnOrTheLineEnd) {
  // Lines of four columns: あい / うえ / お.
  const std::vector<uint8_t> text = Sjis("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8");
  struct Case {
    int32_t column, line;
    int32_t pos;
    bool atEnd;
  };
  const Case cases[] = {
      {0, 0, 0, false}, {2, 0, 2, false}, {3, 0, 2, false},  // column 3 lies inside い: its start
      {0, 1, 4, false}, {2, 1, 6, false}, {9, 1, 8, false},  // past the line: the line's end
      {1, 2, 8, false}, {2, 2, 10, true},                    // the last line ends at the terminator
      {0, 7, 10, true},
  };
  for (const Case& c : cases) {
    bool atEnd = false;
    EXPECT_EQ(FindLineColumn(&atEnd, 100, 4, SjisView(text), c.column, c.line), c.pos) << c.column << "," << c.line;
    EXPECT_EQ(atEnd, c.atEnd) << c.column << "," << c.line;
  }
}

TEST(InputText, SurrogatePairsTakeTwoColumnsInTheLayout) {
  // a + pair fill three columns; b wraps.
  const std::vector<uint8_t> text = Utf16(u"a" + kPair + u"b");
  EXPECT_EQ(CountWrappedLines(100, 3, Utf16View(text), 6).column, 0);
  EXPECT_EQ(CountWrappedLines(100, 3, Utf16View(text), 6).line, 1);
  EXPECT_EQ(CountWrappedLines(100, 4, Utf16View(text), 6).column, 3);
  EXPECT_EQ(CountWrappedLines(100, 4, Utf16View(text), 8).line, 1);
  bool atEnd = false;
  // Column 2 lies inside the pair: the caret stays before it, never in it.
  EXPECT_EQ(FindLineColumn(&atEnd, 100, 4, Utf16View(text), 2, 0), 2);
}

TEST(InputText, FilterDropsControlCharacters) {
  const std::vector<uint8_t> sjis =
      FilterTextChars(SjisView(Sjis("a\x01"
                                    "b\r\n\x7F\x80\xA0\xFD\xFE\xFF"
                                    "c\x82\x0A\xB1 _%")));
  // A lead byte takes its trail byte whatever it is.
  EXPECT_EQ(sjis, Sjis("abc\x82\x0A\xB1 _%"));
  EXPECT_EQ(FilterTextChars(SjisView(Sjis("ab\x82"))), Sjis("ab")) << "a lead byte left alone is dropped";

  const std::vector<uint8_t> wide = FilterTextChars(Utf16View(Utf16(u"A\u0001\u0085\u00B1\u00E9\u00A0\n\u3042" + kPair +
                                                                    u"\xD83D"
                                                                    u"\uFF71\xDE00"
                                                                    u"#\\")));
  // Below 256: control, lead-byte and katakana classes go; pairs stay whole;
  // surrogates without their partner go.
  EXPECT_EQ(wide, Utf16(u"A\u3042" + kPair + u"\uFF71#\\"));
}

TEST(InputText, EscapePutsABackslashBeforeHashAndBackslash) {
  EXPECT_EQ(EscapeInputText(SjisView(Sjis("a#b\\c%"))), Sjis("a\\#b\\\\c%"));
  // The 0x5C of a double-byte character is its trail byte, not a backslash.
  EXPECT_EQ(EscapeInputText(SjisView(Sjis("\x95\x5C#"))), Sjis("\x95\x5C\\#"));
  EXPECT_EQ(EscapeInputText(Utf16View(Utf16(u"#\\" + kPair))), Utf16(u"\\#\\\\" + kPair));
  EXPECT_TRUE(EscapeInputText(SjisView(Sjis(""))).empty());
}

}  // namespace
}  // namespace emaki
