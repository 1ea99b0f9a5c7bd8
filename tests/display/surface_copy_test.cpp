// Plain surface copies through the renderer.
#include "display/surface_copy.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "display/surface/surface_table.h"
#include "render/render_table.h"

namespace emaki {
namespace {

constexpr int kSource = 20;
constexpr int kDest = 21;

// Slots and render state live outside the fixture, so both are reset before and after each test to
// keep one test's surfaces and page index from reaching the next.
class SurfaceCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetSurfaceTable();
    ResetRenderState();
  }
  // The row offset is in bytes, so it is added before the cast to 32-bit pixels. There is no null
  // or range check: the slot must exist.
  static uint32_t& Pixel(int slot, int x, int y) {
    SurfaceRecord* s = SurfaceSlot(slot);
    return reinterpret_cast<uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Each source pixel names its own position, so a misplaced copy shows.
  static void MakeSurfaces(int sourceWidth, int sourceHeight, int destWidth, int destHeight) {
    ASSERT_EQ(CreateSurfaceSlot(kSource, sourceWidth, sourceHeight, kSurfaceHeap), 1);
    ASSERT_EQ(CreateSurfaceSlot(kDest, destWidth, destHeight, kSurfaceHeap), 1);
    for (int y = 0; y < sourceHeight; ++y)
      for (int x = 0; x < sourceWidth; ++x) Pixel(kSource, x, y) = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    // The top byte 0x12 differs from the 0xFF of each source value, so an untouched destination
    // pixel cannot pass for a copied one.
    FillSurface(kDest, nullptr, 0x12345678);
  }
  // Must stay in step with the formula in MakeSurfaces: (2, 3) gives 0xFF000302.
  static uint32_t SourceValue(int x, int y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }
};

TEST_F(SurfaceCopyTest, CopiesAtTheSourceSize) {
  MakeSurfaces(8, 8, 10, 10);
  // The destination rectangle's size is ignored: only its top-left counts.
  CopySurfaceRect(kSource, {2, 3, 5, 5}, kDest, {4, 1, 5, 2}, kNoColourKey);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // The source rectangle gives the size, 5 - 2 = 3 columns by 5 - 3 = 2 rows, so columns 4 to
      // 6 of rows 1 and 2 change.
      const bool inside = x >= 4 && x < 7 && y >= 1 && y < 3;
      const uint32_t expected = inside ? SourceValue(x - 4 + 2, y - 1 + 3) : 0x12345678u;
      ASSERT_EQ(Pixel(kDest, x, y), expected) << x << "," << y;
    }
}

TEST_F(SurfaceCopyTest, ClipsAgainstBothSurfaces) {
  MakeSurfaces(8, 8, 6, 6);
  // x = -2 skips two source columns; the right part falls off the destination.
  CopySurfaceRect(kSource, {-2, 0, 8, 2}, kDest, {1, 0, 11, 2}, kNoColourKey);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Clipping the source's left edge to 0 moves the destination's from 1 to 3, so columns 3 to
      // 5 take source columns 0 to 2.
      const bool inside = x >= 3 && y < 2;
      const uint32_t expected = inside ? SourceValue(x - 3, y) : 0x12345678u;
      ASSERT_EQ(Pixel(kDest, x, y), expected) << x << "," << y;
    }
}

TEST_F(SurfaceCopyTest, NothingWhenARectangleClipsAway) {
  MakeSurfaces(4, 4, 4, 4);
  // Right and bottom edges are exclusive: a source starting at x = 4 is already outside a surface
  // 4 wide, as is a destination ending at x = 0.
  CopySurfaceRect(kSource, {4, 0, 8, 4}, kDest, {0, 0, 4, 4}, kNoColourKey);
  CopySurfaceRect(kSource, {0, 0, 4, 4}, kDest, {4, 4, 8, 8}, kNoColourKey);
  CopySurfaceRect(kSource, {0, 0, 4, 4}, kDest, {-4, 0, 0, 4}, kNoColourKey);
  CopySurfaceRect(kSource, {0, 0, 4, 4}, 99, {0, 0, 4, 4}, kNoColourKey);
  CopySurfaceRect(99, {0, 0, 4, 4}, kDest, {0, 0, 4, 4}, kNoColourKey);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(Pixel(kDest, x, y), 0x12345678u);
}

TEST_F(SurfaceCopyTest, ColourKeySkipsMatchingPixels) {
  MakeSurfaces(3, 1, 3, 1);
  // A zero top byte keeps the key apart from the generated source values, so just this pixel
  // matches.
  Pixel(kSource, 1, 0) = 0x00FF00FF;
  CopySurfaceRect(kSource, {0, 0, 3, 1}, kDest, {0, 0, 3, 1}, 0x00FF00FF);
  EXPECT_EQ(Pixel(kDest, 0, 0), SourceValue(0, 0));
  EXPECT_EQ(Pixel(kDest, 1, 0), 0x12345678u);
  EXPECT_EQ(Pixel(kDest, 2, 0), SourceValue(2, 0));
}

TEST_F(SurfaceCopyTest, PagesAreResolved) {
  ASSERT_EQ(CreateSurfaceSlot(kDrawPageSlot, 2, 1, kSurfaceHeap), 1);
  ASSERT_EQ(CreateSurfaceSlot(kSecondPageSlot, 2, 1, kSurfaceHeap), 1);
  FillSurface(kDrawPageSlot, nullptr, 0xFF0000AA);
  FillSurface(kSecondPageSlot, nullptr, 0xFF0000BB);
  // On page 0, 1004 reads the draw page and 1005 writes the second page, changing column 1 alone.
  CopySurfaceRect(1004, {0, 0, 1, 1}, 1005, {1, 0, 2, 1}, kNoColourKey);
  EXPECT_EQ(Pixel(kSecondPageSlot, 0, 0), 0xFF0000BBu);
  EXPECT_EQ(Pixel(kSecondPageSlot, 1, 0), 0xFF0000AAu);
  PageIndex() = 1;
  CopySurfaceRaw(1002, {0, 0, 1, 1}, 1001, {0, 0, 1, 1}, kNoColourKey);
  EXPECT_EQ(Pixel(kSecondPageSlot, 0, 0), 0xFF0000AAu) << "1001 is 1002 on page 1";
}

TEST_F(SurfaceCopyTest, RawCopyStaysInsideTheSurfaces) {
  MakeSurfaces(4, 4, 4, 4);
  CopySurfaceRaw(kSource, {0, 0, 4, 4}, kDest, {2, 2, 6, 6}, kNoColourKey);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Only the 2 x 2 overlap is written: (2, 2) takes source (0, 0) and (3, 3) takes (1, 1).
      const bool inside = x >= 2 && y >= 2;
      ASSERT_EQ(Pixel(kDest, x, y), inside ? SourceValue(x - 2, y - 2) : 0x12345678u) << x << "," << y;
    }
}

}  // namespace
}  // namespace emaki
