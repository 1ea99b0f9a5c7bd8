// The text operations of the text-input fields: character widths, the
// wrapped layout, the commit filter and the escape for the text-box
// printer, each in Shift-JIS and in UTF-16. Pure functions over bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace emaki {

enum class FieldEncoding : uint8_t { kShiftJis, kUtf16 };

// A zero-terminated text as bytes: Shift-JIS, or UTF-16 code units stored
// little-endian. The end of the span counts as a terminator, so nothing is
// read past it.
struct InputTextView {
  std::span<const uint8_t> bytes;
  FieldEncoding encoding = FieldEncoding::kShiftJis;
};

// Classes of single bytes (and of UTF-16 codes below 256).
enum InputCharClass : uint8_t {
  kCharControl = 0,
  kCharLeadByte = 1,
  kCharEscaped = 2,  // "%" and "\"
  kCharPunctuation = 3,
  kCharSpace = 4,  // " " and "_"
  kCharHalfKatakana = 5,
  kCharLetter = 6,
  kCharDigit = 7,
};
const std::array<uint8_t, 256>& InputCharClasses();

struct CharStep {
  int32_t bytes = 0;
  int32_t columns = 0;
};

// The character at `pos`: its bytes and columns (0 and 0 at the terminator);
// returns the position after it. A lead byte or high surrogate with nothing
// to pair with counts alone, so a terminator is never stepped over.
int32_t NextCharWidth(CharStep* out, InputTextView text, int32_t pos);
// The character before `pos` with the same widths; returns its start
// (0 and 0 at the start of the text).
int32_t PrevCharWidth(CharStep* out, InputTextView text, int32_t pos);

// Bytes before the terminator.
int32_t InputTextLength(InputTextView text);

// Steps through a text wrapped at `columnsPerLine`: a character that starts
// below `byteLimit` and would pass the line starts the next one.
class WrappedWalk {
 public:
  WrappedWalk(int32_t byteLimit, int32_t columnsPerLine, InputTextView text)
      : byteLimit_(byteLimit), columnsPerLine_(columnsPerLine), text_(text) {}
  // Where the next character starts (its byte, line and column) and its
  // width, without taking it; false at the terminator.
  bool Peek(int32_t* line, int32_t* column, CharStep* step) const;
  // Takes the character Peek gave.
  void Take(int32_t line, int32_t column, const CharStep& step);
  int32_t pos() const { return pos_; }
  int32_t line() const { return line_; }
  int32_t column() const { return column_; }

 private:
  int32_t byteLimit_;
  int32_t columnsPerLine_;
  InputTextView text_;
  int32_t pos_ = 0;
  int32_t line_ = 0;
  int32_t column_ = 0;
};

struct WrappedPlace {
  int32_t column = 0;
  int32_t line = 0;
  bool atEnd = false;  // the terminator was reached
};
// Where byte `byteCount` lies in the wrapped text; a position below the
// limit with its line full stands at the start of the next line.
WrappedPlace CountWrappedLines(int32_t byteLimit, int32_t columnsPerLine, InputTextView text, int32_t byteCount);
// The last byte position on `line` whose column does not pass `column`
// (the line's end, or the terminator, when it is shorter).
int32_t FindLineColumn(bool* atEnd, int32_t byteLimit, int32_t columnsPerLine, InputTextView text, int32_t column,
                       int32_t line);

// The text without control characters: Shift-JIS drops bytes of class 0 and
// copies a lead byte with its trail byte; UTF-16 drops codes below 256 of
// classes 0, 1 and 5 and unpaired surrogates, and copies pairs whole. The
// result has no terminator.
std::vector<uint8_t> FilterTextChars(InputTextView text);
// The text with "\" before every "#" and "\" (a trail byte of a double-byte
// character is part of its character and stays as it is). No terminator.
std::vector<uint8_t> EscapeInputText(InputTextView text);

}  // namespace emaki
