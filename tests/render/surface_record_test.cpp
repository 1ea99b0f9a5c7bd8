// The surface record as the renderer relies on it.
#include "display/surface/surface_table.h"

#include <gtest/gtest.h>

#include "render_fixture.h"

namespace emaki::test {
namespace {

class SurfaceRecordTest : public RenderTest {};

TEST_F(SurfaceRecordTest, HeapSurfaceRecord) {
  ASSERT_EQ(CreateSurfaceSlot(5, 13, 7, kSurfaceHeap), 1);
  const SurfaceRecord* record = SurfaceSlot(5);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->flags, kSurfaceHeap);
  EXPECT_EQ(record->width, 13);
  EXPECT_EQ(record->height, 7);
  EXPECT_EQ(record->bitsPerPixel, 32);
  EXPECT_EQ(record->bytesPerPixel, 4);
  // 13 pixels x 4 bytes, with no padding even at an odd width. The fixture's pixel helpers step by
  // width and depend on this.
  EXPECT_EQ(record->pitch, 52);
  EXPECT_EQ(record->byteSize, 52 * 7);
  EXPECT_EQ(record->allocatedWidth, 13);
  EXPECT_EQ(record->colourKey, kNoColourKey);
  EXPECT_NE(LockSurfaceSlot(5, 1), nullptr);
  EXPECT_EQ(IsSurfaceValid(5), 1);
  EXPECT_EQ(FreeSurfaceSlot(5), 1);
  // Freeing twice is harmless and reported: the second call finds the slot empty and returns 0.
  EXPECT_EQ(FreeSurfaceSlot(5), 0);
  EXPECT_EQ(SurfaceSlot(5), nullptr);
  EXPECT_EQ(LockSurfaceSlot(5, 1), nullptr);
}

TEST_F(SurfaceRecordTest, FlagsNormalised) {
  ASSERT_EQ(CreateSurfaceSlot(1, 2, 2, 0), 1);
  EXPECT_EQ(SurfaceSlot(1)->flags, kSurfaceDib) << "the default kind";
  // Creating over an occupied slot succeeds without freeing it first. The request bit is dropped
  // and only the memory kind is kept in the record.
  ASSERT_EQ(CreateSurfaceSlot(1, 2, 2, kSurfaceDirectDrawRequest | kSurfaceSystemMemory), 1);
  EXPECT_EQ(SurfaceSlot(1)->flags, kSurfaceSystemMemory);
}

TEST_F(SurfaceRecordTest, SlotsOutsideTheTableAreEmpty) {
  for (int slot : {-1, kSurfaceSlotCount, 5000}) {
    EXPECT_EQ(CreateSurfaceSlot(slot, 2, 2, kSurfaceHeap), 0) << slot;
    EXPECT_EQ(SurfaceSlot(slot), nullptr);
    EXPECT_EQ(FreeSurfaceSlot(slot), 0);
  }
  // A valid slot with a zero width is refused as well, and stays empty.
  EXPECT_EQ(CreateSurfaceSlot(3, 0, 5, kSurfaceHeap), 0);
  EXPECT_EQ(SurfaceSlot(3), nullptr);
}

TEST_F(SurfaceRecordTest, PageNames) {
  struct Case {
    int page;
    int slot;
    int resolved;
  } cases[] = {
      {0, 1001, 1001}, {0, 1002, 1002}, {1, 1001, 1002}, {1, 1002, 1001},
      {1, 1004, 1001}, {1, 1005, 1002}, {0, 997, 997},   {1, 1003, 1003},
  };
  // With page 0 the names listed stand for themselves. With page 1, 1001 and 1002 change places,
  // 1004 and 1005 lead to 1001 and 1002, and 1003 stays.
  for (const Case& c : cases) {
    PageIndex() = c.page;
    EXPECT_EQ(ResolvePageSlot(c.slot), c.resolved) << c.slot << " with page " << c.page;
  }
}

// Whatever is cut from an edge of the clipped rectangle is also taken from the same edge of the
// moved one. In the second case the right edge goes from 18 to 10, so the moved one goes from 20
// to 12. When nothing is left the result is 0, but both rectangles have been changed and may be
// inverted.
TEST_F(SurfaceRecordTest, ClipRectPair) {
  struct Case {
    const char* why;
    Rect moved;
    Rect clipped;
    Rect clip;
    Rect movedAfter;
    Rect clippedAfter;
    int result;
  } cases[] = {
      {"left edge in by 10",
       {100, 0, 160, 40},
       {-10, 0, 50, 40},
       {0, 0, 800, 600},
       {110, 0, 160, 40},
       {0, 0, 50, 40},
       1},
      {"all four edges", {0, 0, 20, 20}, {-2, -3, 18, 17}, {0, 0, 10, 10}, {2, 3, 12, 13}, {0, 0, 10, 10}, 1},
      {"wholly outside", {0, 0, 5, 5}, {20, 20, 25, 25}, {0, 0, 10, 10}, {0, 0, -10, -10}, {20, 20, 10, 10}, 0},
  };
  for (const Case& c : cases) {
    // Worked on as copies, since both are changed in place.
    Rect moved = c.moved;
    Rect clipped = c.clipped;
    EXPECT_EQ(ClipRectPair(moved, clipped, &c.clip), c.result) << c.why;
    EXPECT_EQ(moved, c.movedAfter) << c.why;
    EXPECT_EQ(clipped, c.clippedAfter) << c.why;
  }
  // A null clip means the primary surface's bounds.
  Rect moved{0, 0, 900, 10};
  Rect clipped{0, 0, 900, 10};
  EXPECT_EQ(ClipRectPair(moved, clipped, nullptr), 1);
  // The right edge comes in from 900 to 800, although this test has created no surface.
  EXPECT_EQ(clipped, (Rect{0, 0, 800, 10}));
}

}  // namespace
}  // namespace emaki::test
