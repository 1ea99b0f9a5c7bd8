// The text form of a data table: a column format in printf style and
// comma-separated rows, one element a row. Pure functions over the bytes,
// so the tests and the fuzzer call them without a game folder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace emaki {

enum class FreeDBColumnType : uint8_t { kInt, kFloat, kText };

struct FreeDBColumn {
  FreeDBColumnType type;
  uint32_t words;   // 1, or (N + 3) / 4 for a text of N bytes
  uint32_t offset;  // words before it in the element
};

// The columns of a format such as "%d%f%8s" and the words of one row.
struct FreeDBTextFormat {
  std::vector<FreeDBColumn> columns;
  uint32_t wordsPerRow = 0;
};

// A text column's N beyond this is taken as this: no real table has such
// cells, and the row size must stay far from 32 bits.
inline constexpr int64_t kMaxFreeDBTextBytes = 4096;

FreeDBTextFormat ParseFreeDBFormat(std::string_view format);

// The rows read, `wordsPerRow` words each (text columns stay 0). Reading
// stops at the first zero byte and after `maxRows` rows.
struct FreeDBRows {
  std::vector<uint32_t> words;
  uint64_t rows = 0;
};
FreeDBRows ParseFreeDBText(std::string_view text, const FreeDBTextFormat& format, uint64_t maxRows);

// An integer cell at `pos` as 32-bit strtol with base 0 reads it (white
// space and line ends skipped first), read again as 32-bit strtoul when it
// does not fit; false, with `pos` unchanged, when no number starts there.
bool ReadFreeDBInt(std::string_view text, size_t* pos, uint32_t* out);
// A decimal float cell (sign, digits, fraction, exponent) in the C locale's
// form, whatever the process locale is.
bool ReadFreeDBFloat(std::string_view text, size_t* pos, float* out);

}  // namespace emaki
