/*
 * Walks and rewrites input-field text held as raw bytes in Shift-JIS or UTF-16, with positions
 * given as byte offsets. StepAt is the base of it all: it tells how many bytes and columns the
 * next character takes, and zero bytes mean the end. The line functions share WrappedWalk, where
 * Peek works out the place of the next character and Take moves there, so finding a cursor's line
 * and finding the text at a column follow the same wrapping. The filter and escape functions use
 * the same steps to build a new byte string.
 */
#include "ui/input_text.h"

#include <cstddef>

namespace emaki {
namespace {

constexpr char16_t kEscapeMark = u'\\';
constexpr char16_t kGlyphMark = u'#';

constexpr std::array<uint8_t, 256> MakeClassTable() {
  std::array<uint8_t, 256> t{};
  const auto fill = [&t](int first, int last, InputCharClass c) {
    for (int b = first; b <= last; ++b) t[static_cast<size_t>(b)] = c;
  };
  // Later fills replace earlier ones, so the order matters: '_' is first punctuation and then
  // space. Bytes not filled again, such as 0x7F, 0x80, 0xA0 and 0xFD to 0xFF, stay control
  // characters.
  fill(0x00, 0xFF, kCharControl);
  fill(0x81, 0x9F, kCharLeadByte);
  fill(0xE0, 0xFC, kCharLeadByte);
  fill(0x21, 0x2F, kCharPunctuation);
  fill(0x3A, 0x40, kCharPunctuation);
  fill(0x5B, 0x60, kCharPunctuation);
  fill(0x7B, 0x7E, kCharPunctuation);
  fill('%', '%', kCharEscaped);
  fill('\\', '\\', kCharEscaped);
  fill(' ', ' ', kCharSpace);
  fill('_', '_', kCharSpace);
  fill(0xA1, 0xDF, kCharHalfKatakana);
  fill('A', 'Z', kCharLetter);
  fill('a', 'z', kCharLetter);
  fill('0', '9', kCharDigit);
  return t;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClassTable();

bool IsHighSurrogate(char16_t u) { return (u & 0xFC00) == 0xD800; }
bool IsLowSurrogate(char16_t u) { return (u & 0xFC00) == 0xDC00; }

// The byte at `pos`, 0 past the end.
uint8_t ByteAt(InputTextView t, int32_t pos) {
  if (pos < 0 || static_cast<size_t>(pos) >= t.bytes.size()) return 0;
  return t.bytes[static_cast<size_t>(pos)];
}

// The UTF-16 unit at byte `pos`, 0 where a whole unit does not fit.
char16_t UnitAt(InputTextView t, int32_t pos) {
  if (pos < 0 || static_cast<size_t>(pos) + 2 > t.bytes.size()) return 0;
  return static_cast<char16_t>(t.bytes[static_cast<size_t>(pos)] | (t.bytes[static_cast<size_t>(pos) + 1] << 8));
}

void AppendUnit(std::vector<uint8_t>& out, char16_t u) {
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

// Half-width: codes below 256 and the half-width katakana U+FF61 to U+FF9F.
int32_t Utf16Columns(char16_t u) {
  if (u < 0x100) return 1;
  // Beyond 0xFEFF the high byte is 0xFF, so testing the low byte is enough: U+FF71 takes one
  // column, U+3042 takes two.
  if (u > 0xFEFF && (u & 0xFF) >= 0x61 && (u & 0xFF) <= 0x9F) return 1;
  return 2;
}

CharStep StepAt(InputTextView t, int32_t pos) {
  if (t.encoding == FieldEncoding::kShiftJis) {
    const uint8_t b = ByteAt(t, pos);
    // A zero byte ends the text even when more bytes follow.
    if (b == 0) return {0, 0};
    // A lead byte with nothing after it counts as one byte and one column, so a walk still moves
    // forward and stays inside the text.
    if (kClasses[b] == kCharLeadByte && ByteAt(t, pos + 1) != 0) return {2, 2};
    return {1, 1};
  }
  const char16_t u = UnitAt(t, pos);
  if (u == 0) return {0, 0};
  // A surrogate pair is one step of four bytes and two columns. A lone surrogate is stepped over
  // as an ordinary two-byte unit.
  if (IsHighSurrogate(u) && IsLowSurrogate(UnitAt(t, pos + 2))) return {4, 2};
  return {2, Utf16Columns(u)};
}

}  // namespace

const std::array<uint8_t, 256>& InputCharClasses() { return kClasses; }

int32_t NextCharWidth(CharStep* out, InputTextView text, int32_t pos) {
  *out = StepAt(text, pos);
  // At the end the position comes back unchanged, so loops must test step.bytes or they would not
  // finish.
  return pos + out->bytes;
}

int32_t PrevCharWidth(CharStep* out, InputTextView text, int32_t pos) {
  *out = {0, 0};
  if (pos <= 0) return 0;
  if (text.encoding == FieldEncoding::kUtf16) {
    const char16_t before = UnitAt(text, pos - 2);
    const int32_t start = IsLowSurrogate(before) && IsHighSurrogate(UnitAt(text, pos - 4)) ? pos - 4 : pos - 2;
    *out = StepAt(text, start);
    return start;
  }
  // Shift-JIS cannot be read backwards: a trail byte looks like anything.
  int32_t start = 0;
  // Walks from the start to the character that reaches pos. For bytes 82 A0 41 and pos 3 it goes
  // from 0 to 2 and returns 2. A pos inside a two-byte character gives the start of that
  // character.
  for (;;) {
    CharStep step;
    const int32_t next = NextCharWidth(&step, text, start);
    if (step.bytes == 0 || next >= pos) {
      *out = step;
      return start;
    }
    start = next;
  }
}

int32_t InputTextLength(InputTextView text) {
  int32_t pos = 0;
  CharStep step;
  while (NextCharWidth(&step, text, pos), step.bytes != 0) pos += step.bytes;
  return pos;
}

bool WrappedWalk::Peek(int32_t* line, int32_t* column, CharStep* step) const {
  NextCharWidth(step, text_, pos_);
  if (step->bytes == 0) return false;
  *line = line_;
  *column = column_;
  // A character that does not fit moves to the next line whole: with 10 columns, a wide one at
  // column 9 goes to column 0 below. From byteLimit_ on nothing wraps, and the text runs on along
  // its line.
  if (pos_ < byteLimit_ && column_ + step->columns > columnsPerLine_) {
    ++*line;
    *column = 0;
  }
  return true;
}

void WrappedWalk::Take(int32_t line, int32_t column, const CharStep& step) {
  // Expects the values that Peek gave for this same position, since the wrap was decided there.
  pos_ += step.bytes;
  line_ = line;
  column_ = column + step.columns;
}

WrappedPlace CountWrappedLines(int32_t byteLimit, int32_t columnsPerLine, InputTextView text, int32_t byteCount) {
  WrappedWalk w(byteLimit, columnsPerLine, text);
  WrappedPlace place;
  int32_t line = 0, column = 0;
  CharStep step;
  while (w.pos() < byteCount && w.Peek(&line, &column, &step)) w.Take(line, column, step);
  // This Peek only tests for the end and overwrites line and column, so the place is taken from
  // the walk instead.
  place.atEnd = !w.Peek(&line, &column, &step);
  place.line = w.line();
  place.column = w.column();
  if (w.pos() < byteLimit && place.column >= columnsPerLine) {
    ++place.line;
    place.column = 0;
  }
  return place;
}

int32_t FindLineColumn(bool* atEnd, int32_t byteLimit, int32_t columnsPerLine, InputTextView text, int32_t column,
                       int32_t line) {
  WrappedWalk w(byteLimit, columnsPerLine, text);
  int32_t nextLine = 0, nextColumn = 0;
  CharStep step;
  while (w.Peek(&nextLine, &nextColumn, &step)) {
    // Stops before the first character that would end past the column: with wide characters and
    // column 5, the third ends at 6, so its start at column 4 is returned. On a shorter line the
    // first character of the next line stops the walk, which gives the line's end.
    if (nextLine > line || (nextLine == line && nextColumn + step.columns > column)) {
      *atEnd = false;
      return w.pos();
    }
    w.Take(nextLine, nextColumn, step);
  }
  *atEnd = true;
  return w.pos();
}

std::vector<uint8_t> FilterTextChars(InputTextView text) {
  std::vector<uint8_t> out;
  int32_t pos = 0;
  for (;;) {
    CharStep step;
    const int32_t next = NextCharWidth(&step, text, pos);
    if (step.bytes == 0) break;
    if (text.encoding == FieldEncoding::kShiftJis) {
      const uint8_t b = ByteAt(text, pos);
      const bool lone = kClasses[b] == kCharLeadByte && step.bytes == 1;
      if (kClasses[b] != kCharControl && !lone) {
        for (int32_t i = 0; i < step.bytes; ++i) out.push_back(ByteAt(text, pos + i));
      }
    } else {
      const char16_t u = UnitAt(text, pos);
      const bool pair = step.bytes == 4;
      const bool loneSurrogate = !pair && (IsHighSurrogate(u) || IsLowSurrogate(u));
      const uint8_t c = u < 0x100 ? kClasses[u] : static_cast<uint8_t>(kCharLetter);
      // The Shift-JIS class table is applied to units below 256 as well, so U+007F to U+00FF are
      // all dropped, accented Latin letters included.
      const bool dropped = u < 0x100 && (c == kCharControl || c == kCharLeadByte || c == kCharHalfKatakana);
      if (!dropped && !loneSurrogate) {
        AppendUnit(out, u);
        if (pair) AppendUnit(out, UnitAt(text, pos + 2));
      }
    }
    pos = next;
  }
  return out;
}

std::vector<uint8_t> EscapeInputText(InputTextView text) {
  std::vector<uint8_t> out;
  int32_t pos = 0;
  for (;;) {
    CharStep step;
    const int32_t next = NextCharWidth(&step, text, pos);
    if (step.bytes == 0) break;
    if (text.encoding == FieldEncoding::kShiftJis) {
      const uint8_t b = ByteAt(text, pos);
      // Stepping by whole characters protects trail bytes: 95 5C is one character and is copied
      // unchanged although its second byte equals a backslash. A plain "a#b" becomes "a\#b".
      if (step.bytes == 1 && (b == kGlyphMark || b == kEscapeMark)) out.push_back(kEscapeMark);
      for (int32_t i = 0; i < step.bytes; ++i) out.push_back(ByteAt(text, pos + i));
    } else {
      const char16_t u = UnitAt(text, pos);
      if (u == kGlyphMark || u == kEscapeMark) AppendUnit(out, kEscapeMark);
      // Copies both units of a surrogate pair, or the single unit otherwise.
      for (int32_t i = 0; i < step.bytes; i += 2) AppendUnit(out, UnitAt(text, pos + i));
    }
    pos = next;
  }
  return out;
}

}  // namespace emaki
