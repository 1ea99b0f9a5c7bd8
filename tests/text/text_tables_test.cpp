// The built-in tables: default metrics, negative font indices, outline
// offsets and the text colours.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "text_test_util.h"

namespace emaki {
namespace {

// Three neighbouring indices share one size, so 0 to 2 give 6 x 3 and 36 to 38 give 120 x 60. The
// pitch is half the line height, and 38 is the last valid index.
TEST(DefaultFontMetricsTable, RowsComeInThrees) {
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
      {0, 6, 3},    {2, 6, 3},    {3, 8, 4},    {8, 10, 5},   {9, 12, 6},   {12, 16, 8},  {17, 20, 10},
      {18, 24, 12}, {21, 30, 15}, {24, 40, 20}, {27, 60, 30}, {30, 80, 40}, {33, 90, 45}, {38, 120, 60},
  };
  for (auto [index, lineHeight, pitch] : cases) {
    DefaultMetrics m{};
    ASSERT_TRUE(DefaultFontMetrics(index, &m)) << index;
    EXPECT_EQ(m.lineHeight, lineHeight) << index;
    EXPECT_EQ(m.pitch, pitch) << index;
  }
  DefaultMetrics m{};
  EXPECT_FALSE(DefaultFontMetrics(39, &m));
  EXPECT_FALSE(DefaultFontMetrics(-1, &m));
}

// The step is the negated index divided by 3, rounded down, times 3: -5 gives one row, so 9
// becomes 12, and -6 gives two, so 15.
TEST(NegativeFontIndex, CountsSizeRowsFromTheDefault) {
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
      {5, 9, 5},                 // non-negative stays
      {-1, 9, 9},  {-2, 9, 9},   // the default
      {-3, 9, 12}, {-5, 9, 12},  // one row larger
      {-6, 9, 15}, {-4, 0, 3},
  };
  for (auto [index, base, expected] : cases) EXPECT_EQ(ResolveFontIndex(index, base), expected) << index;
}

// Ring r holds 8r offsets, so the rings start at 0, 8, 24 and 48. Each starts at (r, r), goes up
// the right side, left along the top, down, and back along the bottom.
TEST(OutlineOffsets, RingsStartAtTheLowerRight) {
  const auto& t = OutlineOffsetTable();
  const std::vector<std::tuple<int, int32_t, int32_t>> cases = {
      {0, 1, 1}, {1, 1, 0},   {2, 1, -1}, {3, 0, -1}, {4, -1, -1}, {5, -1, 0}, {6, -1, 1},  {7, 0, 1},
      {8, 2, 2}, {12, 2, -2}, {23, 1, 2}, {24, 3, 3}, {47, 2, 3},  {48, 4, 4}, {56, 4, -4}, {79, 3, 4},
  };
  for (auto [i, dx, dy] : cases) EXPECT_EQ(t[i], (OutlineOffset{dx, dy})) << i;
  std::set<std::pair<int32_t, int32_t>> seen;
  for (int i = 0; i < kOutlineOffsetCount; ++i) {
    const int r = i < 8 ? 1 : i < 24 ? 2 : i < 48 ? 3 : 4;
    EXPECT_EQ(std::max(std::abs(t[i].dx), std::abs(t[i].dy)), r) << i;
    seen.insert({t[i].dx, t[i].dy});
  }
  // With the ring check above, 80 distinct offsets mean that every cell of the 9 x 9 square but
  // the centre occurs once.
  EXPECT_EQ(seen.size(), 80u);
}

TEST(TextColours, IndicesOutsideTheTableDrawNothing) {
  ResetTextColours();
  TextColourTables()[0][255] = 0xFF102030;
  TextColourTables()[2][255] = 0xFF405060;
  uint32_t c = 0;
  ASSERT_TRUE(TextColour(255, &c));
  EXPECT_EQ(c, 0xFF102030u);
  // The same index now reads from another palette, so the lookup must follow the active one.
  ActiveTextPalette() = 2;
  ASSERT_TRUE(TextColour(255, &c));
  EXPECT_EQ(c, 0xFF405060u);
  EXPECT_FALSE(TextColour(256, &c));
  EXPECT_FALSE(TextColour(-1, &c));
  // Index 0 is valid in itself, so here it is the palette number that makes the lookup fail.
  ActiveTextPalette() = 7;
  EXPECT_FALSE(TextColour(0, &c));
  ResetTextColours();
}

// An entry holds a slot and a size row. The values 16 and 32 are each paired with a valid 0, so
// each limit is tested alone.
TEST(FontIndexPairs, OutOfRangeEntriesNameNoFont) {
  test::ResetTextModule();
  FontIndexTable()[1] = {2, 3};
  EXPECT_EQ(FontPairOf(1), &FontHandleTable()[2][3]);
  EXPECT_EQ(FontPairOf(0), nullptr);  // (-1, -1)
  EXPECT_EQ(FontPairOf(64), nullptr);
  EXPECT_EQ(FontPairOf(-1), nullptr);
  FontIndexTable()[2] = {16, 0};
  EXPECT_EQ(FontPairOf(2), nullptr);
  FontIndexTable()[2] = {0, 32};
  EXPECT_EQ(FontPairOf(2), nullptr);
  test::ResetTextModule();
}

}  // namespace
}  // namespace emaki
