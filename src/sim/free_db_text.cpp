#include "sim/free_db_text.h"

#include <locale.h>
#include <algorithm>
#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "files/number_text.h"

namespace emaki {
namespace {

bool IsLeadByte(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// isspace in the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One character, a double-byte one whole (never past the end).
size_t StepCharacter(std::string_view text, size_t pos) {
  if (IsLeadByte(text[pos]) && pos + 1 < text.size()) return pos + 2;
  return pos + 1;
}

// A backslash steps over the character after it, unless that ends the line
// or the text.
size_t StepTextCharacter(std::string_view text, size_t pos) {
  if (text[pos] == '\\') {
    ++pos;
    if (pos < text.size() && !IsLineEnd(text[pos])) pos = StepCharacter(text, pos);
    return pos;
  }
  return StepCharacter(text, pos);
}

// A text cell is stepped over; its bytes are not kept.
size_t SkipTextCell(std::string_view text, size_t pos) {
  if (pos < text.size() && text[pos] == '"') {
    ++pos;
    while (pos < text.size() && !IsLineEnd(text[pos])) {
      if (text[pos] == '"') return pos + 1;
      pos = StepTextCharacter(text, pos);
    }
    return pos;
  }
  while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos])) pos = StepTextCharacter(text, pos);
  return pos;
}

// A cell that starts no number would leave the cursor where it is, and the
// next cell would meet the same character: the scan moves on to the next
// separator instead.
size_t SkipToSeparator(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos])) pos = StepCharacter(text, pos);
  return pos;
}

float ToFloat(double d) {
  // A double beyond the float range converts to infinity, as the FPU would.
  if (d > FLT_MAX) return INFINITY;
  if (d < -FLT_MAX) return -INFINITY;
  return static_cast<float>(d);
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

bool ReadFreeDBInt(std::string_view text, size_t* pos, uint32_t* out) {
  size_t i = *pos;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (!ReadTextNumber32(text, &i, out)) return false;
  *pos = i;
  return true;
}

bool ReadFreeDBFloat(std::string_view text, size_t* pos, float* out) {
  size_t i = *pos;
  while (i < text.size() && IsSpace(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      while (e < text.size() && IsDigit(text[e])) ++e;
      i = e;
    }
  }
  const std::string number(text.substr(start, i - start));
  const locale_t c = CLocale();
  const double value = c ? strtod_l(number.c_str(), nullptr, c) : 0.0;
  *out = ToFloat(value);
  *pos = i;
  return true;
}

FreeDBTextFormat ParseFreeDBFormat(std::string_view format) {
  FreeDBTextFormat f;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      i = StepCharacter(format, i);
      continue;
    }
    ++i;
    if (i >= format.size()) break;
    const char c = format[i];
    if (c == 'd' || c == 'D' || c == 'f' || c == 'F') {
      const auto type = (c == 'd' || c == 'D') ? FreeDBColumnType::kInt : FreeDBColumnType::kFloat;
      f.columns.push_back({type, 1, f.wordsPerRow});
      f.wordsPerRow += 1;
      ++i;
      continue;
    }
    uint32_t n = 0;
    size_t after = i;
    if (!ReadFreeDBInt(format, &after, &n)) continue;  // any other character: no column
    i = after;
    if (i < format.size() && (format[i] == 's' || format[i] == 'S')) {
      ++i;
      int64_t bytes = static_cast<int32_t>(n);
      bytes = std::min(std::max<int64_t>(bytes, 0), kMaxFreeDBTextBytes);
      const auto words = static_cast<uint32_t>((bytes + 3) / 4);
      f.columns.push_back({FreeDBColumnType::kText, words, f.wordsPerRow});
      f.wordsPerRow += words;
    }
  }
  return f;
}

FreeDBRows ParseFreeDBText(std::string_view text, const FreeDBTextFormat& format, uint64_t maxRows) {
  text = text.substr(0, text.find('\0'));
  FreeDBRows out;
  const size_t columns = format.columns.size();
  if (columns == 0 || maxRows == 0) return out;
  const size_t width = format.wordsPerRow;
  std::vector<uint32_t>& words = out.words;
  size_t col = 0;
  std::vector<uint32_t> row(width, 0);

  // The previous row's words of a column; zero in the first row.
  const auto fromPrevious = [&](size_t c) {
    const FreeDBColumn& column = format.columns[c];
    for (uint32_t w = 0; w < column.words; ++w) {
      const size_t at = column.offset + w;
      row[at] = out.rows > 0 ? words[(out.rows - 1) * width + at] : 0;
    }
  };
  const auto completeRow = [&] {
    words.insert(words.end(), row.begin(), row.end());
    ++out.rows;
    col = 0;
    std::fill(row.begin(), row.end(), 0);
  };
  const auto completeFromPrevious = [&] {
    for (size_t c = col; c < columns; ++c) fromPrevious(c);
    completeRow();
  };

  size_t i = 0;
  while (i < text.size() && out.rows < maxRows) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '/' && text[i + 1] == '/') {
      while (i < text.size() && !IsLineEnd(text[i])) i = StepCharacter(text, i);
    }
    if (i >= text.size()) break;
    if (IsLineEnd(text[i]) && col == 0) {
      while (i < text.size() && IsLineEnd(text[i])) ++i;
      continue;
    }
    if (IsLineEnd(text[i]) && out.rows > 0) {
      completeFromPrevious();
      continue;
    }
    // One cell; in the first row a line end does not end the row, so a
    // number cell reads on from the next line.
    const FreeDBColumn& column = format.columns[col];
    if (text[i] == '*') {
      fromPrevious(col);
      ++i;
    } else if (column.type == FreeDBColumnType::kText) {
      i = SkipTextCell(text, i);
    } else if (column.type == FreeDBColumnType::kInt) {
      uint32_t v = 0;
      if (!ReadFreeDBInt(text, &i, &v)) i = SkipToSeparator(text, i);
      row[column.offset] = v;
    } else {
      float v = 0.0f;
      if (!ReadFreeDBFloat(text, &i, &v)) i = SkipToSeparator(text, i);
      row[column.offset] = std::bit_cast<uint32_t>(v);
    }
    if (++col == columns) completeRow();
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == ',') ++i;
  }
  if (col > 0 && out.rows > 0 && out.rows < maxRows) completeFromPrevious();
  return out;
}

}  // namespace emaki
