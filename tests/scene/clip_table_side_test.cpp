// The clip table kept beside a saved page: its record, which names the
// page image it belongs to, and putting it back at a restore with the
// objects the restore keeps moved to their own rectangles in it.
#include <gtest/gtest.h>

#include <vector>

#include "scene/clip_table_side.h"
#include "scene/object_commands.h"
#include "scene_fixture.h"

namespace emaki::test {
namespace {

using ClipTableSide = SceneTest;

ClipTableRecord Table(std::initializer_list<Rect> extra) {
  ClipTableRecord t{{Rect{0, 0, 800, 600}}, 1};
  for (const Rect& r : extra) t.rects[static_cast<size_t>(t.count++)] = r;
  return t;
}

TEST_F(ClipTableSide, TheRecordNamesItsPageAndHoldsCountsOfTheTableOnly) {
  const std::vector<uint8_t> page(1000, 7);
  std::vector<uint8_t> other = page;
  other[999] = 8;
  const ClipTableRecord table = Table({{1, 2, 3, 4}, {INT32_MIN, -1, INT32_MAX, 0}});
  const std::vector<uint8_t> bytes = EncodeClipSide(table, page);
  ASSERT_EQ(bytes.size(), kClipSideSize);
  const auto back = DecodeClipSide(bytes, page);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->count, 3);
  EXPECT_EQ(back->rects, table.rects);
  EXPECT_FALSE(DecodeClipSide(bytes, other).has_value()) << "another page's table";
  const struct {
    size_t at;
    uint8_t value;
  } damages[] = {{0, 'X'}, {16, 0}, {16, 17}, {19, 0x80}};
  for (const auto& d : damages) {
    std::vector<uint8_t> damaged = bytes;
    damaged[d.at] = d.value;
    if (d.at == 16) damaged[17] = damaged[18] = damaged[19] = 0;
    EXPECT_FALSE(DecodeClipSide(damaged, page).has_value()) << d.at << " " << int{d.value};
  }
  EXPECT_FALSE(DecodeClipSide(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), page).has_value());
}

TEST_F(ClipTableSide, PuttingBackReplacesTheTableAndMovesKeptObjectsToTheirRectangles) {
  // The live run: object 1 on (5, 5, 50, 50) at index 1, object 2 unclipped.
  AllocObject(1);
  AllocObject(2);
  ASSERT_EQ(AddClipRect(1, Rect{5, 5, 50, 50}), 1);
  PutBackClipTable(Table({{10, 10, 20, 20}, {5, 5, 50, 50}}));
  EXPECT_EQ(ClipTable().count, 3);
  EXPECT_EQ((*GetObject(1))[kClipIndex], 2) << "its own rectangle in the saved table";
  EXPECT_EQ((*GetObject(2))[kClipIndex], 0);
  // A rectangle the saved table lacks is appended; a full one leaves the
  // object unclipped.
  ResetClipTable();
  ASSERT_EQ(AddClipRect(1, Rect{7, 7, 70, 70}), 1);
  PutBackClipTable(Table({{10, 10, 20, 20}}));
  EXPECT_EQ(ClipTable().count, 3);
  EXPECT_EQ(ClipTable().rects[2], (Rect{7, 7, 70, 70}));
  EXPECT_EQ((*GetObject(1))[kClipIndex], 2);
  ResetClipTable();
  ASSERT_EQ(AddClipRect(1, Rect{7, 7, 70, 70}), 1);
  ClipTableRecord full = Table({});
  for (int i = 1; i < kClipTableSize; ++i) full.rects[static_cast<size_t>(full.count++)] = Rect{i, 0, 100, 100};
  PutBackClipTable(full);
  EXPECT_EQ((*GetObject(1))[kClipIndex], 0);
  // Without a saved table the live one stays.
  ResetClipTable();
  ASSERT_EQ(AddClipRect(1, Rect{7, 7, 70, 70}), 1);
  PutBackClipTable(std::nullopt);
  EXPECT_EQ(ClipTable().count, 2);
  EXPECT_EQ((*GetObject(1))[kClipIndex], 1);
}

TEST_F(ClipTableSide, AnIndexPastTheCountDrawsAsTheWholeScreen) {
  ASSERT_NE(ClipEntryToDraw(0, -1), nullptr);
  EXPECT_EQ(*ClipEntryToDraw(5, -1), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(ClipEntryToDraw(16, -1), nullptr);
  EXPECT_EQ(ClipEntryToDraw(-1, -1), nullptr);
  ASSERT_EQ(AddClipRect(-1, Rect{1, 2, 3, 4}), 1);
  EXPECT_EQ(*ClipEntryToDraw(1, -1), (Rect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace emaki::test
