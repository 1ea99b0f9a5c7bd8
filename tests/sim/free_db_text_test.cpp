// The data-table text form: column formats and the row reader with its
// comments, `*`, carried cells and 32-bit number rules.
#include "sim/free_db_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace emaki {
namespace {

// Expected layout of one column. Width and offset count 32-bit words, and an offset is the sum of
// the widths before it, so a column of no words shares its offset with the next one.
struct Column {
  FreeDBColumnType type;
  uint32_t words;
  uint32_t offset;
};

// Text widths are given in bytes and round up to whole words: 5 bytes take 2 words, 1 to 4 bytes
// take 1. N may carry a base prefix, so 0x10 is 16 bytes or 4 words.
TEST(FreeDBFormat, ConversionsGiveColumnsOfTheirWords) {
  using enum FreeDBColumnType;
  const struct {
    const char* format;
    std::vector<Column> columns;
    uint32_t words;
  } cases[] = {
      {"%d%f%8s", {{kInt, 1, 0}, {kFloat, 1, 1}, {kText, 2, 2}}, 4},
      {"%D,%F %5S", {{kInt, 1, 0}, {kFloat, 1, 1}, {kText, 2, 2}}, 4},
      {"%8d", {}, 0},  // a number followed by d is no conversion
      {"%q%d", {{kInt, 1, 0}}, 1},
      {"x%dy%", {{kInt, 1, 0}}, 1},
      {"%0x10s%d", {{kText, 4, 0}, {kInt, 1, 4}}, 5},  // N is read like an integer cell
      {"%1s%2s%3s%4s", {{kText, 1, 0}, {kText, 1, 1}, {kText, 1, 2}, {kText, 1, 3}}, 4},
      {"%-5s%d", {{kText, 0, 0}, {kInt, 1, 0}}, 1},
      {"%2000000000s", {{kText, 1024, 0}}, 1024},  // capped at 4096 bytes
      {"%99999999999s", {{kText, 0, 0}}, 0},       // all bits set: -1 bytes
      {"\x82\x25%d", {{kInt, 1, 0}}, 1},           // a double-byte character is stepped over whole
  };
  for (const auto& c : cases) {
    const FreeDBTextFormat f = ParseFreeDBFormat(c.format);
    // Fatal on a mismatch, since the loop below indexes the parsed columns by the expected count.
    ASSERT_EQ(f.columns.size(), c.columns.size()) << c.format;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(f.columns[i].type, c.columns[i].type) << c.format << " " << i;
      EXPECT_EQ(f.columns[i].words, c.columns[i].words) << c.format << " " << i;
      EXPECT_EQ(f.columns[i].offset, c.columns[i].offset) << c.format << " " << i;
    }
    EXPECT_EQ(f.wordsPerRow, c.words) << c.format;
  }
}

// Cuts the reader's flat word list into one vector per row so that cases compare whole rows. A
// %d%8s%d row is 1 + 2 + 1 = 4 words wide, so row 1 is words 4 to 7.
std::vector<std::vector<uint32_t>> Rows(std::string_view text, std::string_view format = "%d%d",
                                        uint64_t maxRows = 1000) {
  const FreeDBTextFormat f = ParseFreeDBFormat(format);
  const FreeDBRows read = ParseFreeDBText(text, f, maxRows);
  // The slicing below relies on full-width rows, completed ones included.
  EXPECT_EQ(read.words.size(), read.rows * f.wordsPerRow);
  std::vector<std::vector<uint32_t>> rows;
  for (uint64_t r = 0; r < read.rows; ++r)
    rows.emplace_back(read.words.begin() + r * f.wordsPerRow, read.words.begin() + (r + 1) * f.wordsPerRow);
  return rows;
}

using RowList = std::vector<std::vector<uint32_t>>;

// A line end closes a row only when there is a row above to fill it from. In the open-quote case
// the first row takes 1, steps over the text and, still lacking its last column, reads 2 from the
// next line. Then x gives 0, 3 falls in the text column, and the line end copies the 2 from above.
TEST(FreeDBText, RowsAreReadCarriedAndCompleted) {
  const struct {
    const char* why;
    // A std::string with a length, because one case holds a zero byte that would end a C string: 4
    // + 1 + 4 = 9 bytes.
    std::string text;
    const char* format;
    RowList rows;
  } cases[] = {
      {"a short row takes the rest from the row before", "1,2\n3\n", "%d%d", {{1, 2}, {3, 2}}},
      {"the first row reads on over a line end", "1\n2\n", "%d%d", {{1, 2}}},
      {"* copies the column above, no final line end", "1,2\n*,5", "%d%d", {{1, 2}, {1, 5}}},
      {"an open row at the end is completed", "1,2\n3", "%d%d", {{1, 2}, {3, 2}}},
      {"a first row left open at the end is no row", "1", "%d%d", {}},
      {"blank and comment lines count for nothing",
       "// head\n\n\n1,2 // tail\r\n\r\n  // indented\n3,4\n",
       "%d%d",
       {{1, 2}, {3, 4}}},
      {"blanks separate as commas do", "1 2\t3\n", "%d%d%d", {{1, 2, 3}}},
      {"an empty cell between commas is 0", "1,,3\n", "%d%d%d", {{1, 0, 3}}},
      {"a cell that starts no number is 0 and the scan moves on", "a,2\nb7,c\n", "%d%d", {{0, 2}, {0, 0}}},
      {"more cells than columns start the next row on the line", "1,2,3,4,5\n", "%d%d", {{1, 2}, {3, 4}, {5, 4}}},
      {"text cells are stepped over and stay 0",
       "1,\"a,b\\\"c\",3\n4,plain \\, text,6\n",
       "%d%8s%d",
       {{1, 0, 0, 3}, {4, 0, 0, 6}}},
      {"a quoted cell ends at its line", "1,\"open\n2,x,3\n", "%d%4s%d", {{1, 0, 2}, {0, 0, 2}}},
      {"a zero byte ends the text",
       std::string("1,2\n\0"
                   "3,4\n",
                   9),
       "%d%d",
       {{1, 2}}},
      {"* in the first row is 0", "*,7\n", "%d%d", {{0, 7}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rows(c.text, c.format), c.rows) << c.why;
}

// The base follows the prefix, so 010 is 8. The unsigned reading wraps a negative number whose
// magnitude fits 32 bits: 2^32 - 2147483649 = 2147483647.
TEST(FreeDBText, IntegerCellsFollow32BitStrtolThenStrtoul) {
  const struct {
    const char* cell;
    uint32_t value;
  } cases[] = {
      {"0x10", 16},
      {"010", 8},
      {"-7", 0xFFFFFFF9},
      {"+12", 12},
      {"0", 0},
      {"2147483647", 0x7FFFFFFF},
      {"-2147483648", 0x80000000},
      {"4294967295", 0xFFFFFFFF},  // past signed: read again unsigned
      {"2147483648", 0x80000000},
      {"-2147483649", 0x7FFFFFFF},  // strtoul negates 2147483649
      {"4294967296", 0xFFFFFFFF},   // past unsigned too: all bits set
      {"-4294967296", 0xFFFFFFFF},
      {"99999999999999999999999", 0xFFFFFFFF},
      {"0xFFFFFFFF", 0xFFFFFFFF},
      {"0777", 0777},
  };
  for (const auto& c : cases) {
    const RowList rows = Rows(std::string(c.cell) + "\n", "%d");
    ASSERT_EQ(rows.size(), 1u) << c.cell;
    EXPECT_EQ(rows[0][0], c.value) << c.cell;
  }
}

TEST(FreeDBText, FloatCellsAreDecimalInTheCLocale) {
  const struct {
    const char* cell;
    float value;
  } cases[] = {
      {"1.5", 1.5f},      {"-2.5e2", -250.0f},  {".5", 0.5f},    {"3.", 3.0f}, {"+4E-1", 0.4f},
      {"1e39", INFINITY}, {"-1e39", -INFINITY}, {"1e-50", 0.0f}, {"x", 0.0f},
  };
  for (const auto& c : cases) {
    // The second column shows that the scan goes on correctly after the float, even after a cell
    // that overflows or holds no number.
    const RowList rows = Rows(std::string(c.cell) + ",9\n", "%f%d");
    ASSERT_EQ(rows.size(), 1u) << c.cell;
    // Words hold raw float bits. The exact comparison also covers the infinities, whose difference
    // would be NaN in a tolerance check.
    EXPECT_EQ(std::bit_cast<float>(rows[0][0]), c.value) << c.cell;
    EXPECT_EQ(rows[0][1], 9u) << c.cell;
  }
}

TEST(FreeDBText, ReadingStopsAtTheRowLimit) {
  EXPECT_EQ(Rows("1,2\n3,4\n5,6\n", "%d%d", 2), (RowList{{1, 2}, {3, 4}}));
  // The limit is met before the open row 3 could be completed to 3,2.
  EXPECT_EQ(Rows("1,2\n3", "%d%d", 1), (RowList{{1, 2}}));
}

TEST(FreeDBText, AFormatWithoutColumnsReadsNoRows) {
  EXPECT_TRUE(Rows("1,2\n3,4\n", "none").empty());
  // Columns without words still count rows.
  const FreeDBRows read = ParseFreeDBText("a,b\nc,d\n", ParseFreeDBFormat("%0s%0s"), 100);
  // Rows are counted apart from the words, as 2 rows of 0 words leave nothing to divide.
  EXPECT_EQ(read.rows, 2u);
  EXPECT_TRUE(read.words.empty());
}

}  // namespace
}  // namespace emaki
