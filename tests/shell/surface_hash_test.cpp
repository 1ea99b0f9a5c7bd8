// The digest's pixel hashes, kept per slot: a surface is hashed again when
// a writer changed its pixels (a new write generation) or the slot holds
// another record, and the kept hash is always the pixels' own.
#include "seams/surface_hash.h"

#include <gtest/gtest.h>

#include "display/surface/surface_table.h"

namespace emaki {
namespace {

class SurfaceHashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurfaceTable();
    ForgetSurfaceHashes();
  }
  void TearDown() override {
    ResetSurfaceTable();
    ForgetSurfaceHashes();
  }
};

TEST_F(SurfaceHashTest, FollowsEveryWriteAndEveryNewRecord) {
  constexpr int kSlot = 40;
  ASSERT_EQ(CreateSurfaceSlot(kSlot, 16, 8, 0), 1);
  const Rect whole{0, 0, 16, 8};
  const Rect corner{0, 0, 2, 2};
  ASSERT_EQ(FillSurface(kSlot, &whole, 0xFF102030u), 1);
  const uint64_t made = SlotHashesMade();
  const uint64_t first = SlotPixelHash(kSlot, *SurfaceSlot(kSlot));
  EXPECT_EQ(first, PixelHash(*SurfaceSlot(kSlot)));
  EXPECT_EQ(SlotHashesMade(), made + 1);
  // Asked again with nothing written: the kept hash, not hashed again.
  EXPECT_EQ(SlotPixelHash(kSlot, *SurfaceSlot(kSlot)), first);
  EXPECT_EQ(SlotPixelHash(kSlot, *SurfaceSlot(kSlot)), first);
  EXPECT_EQ(SlotHashesMade(), made + 1);
  // A fill writes two pixels and says so: hashed again.
  ASSERT_EQ(FillSurface(kSlot, &corner, 0xFF405060u), 1);
  const uint64_t second = SlotPixelHash(kSlot, *SurfaceSlot(kSlot));
  EXPECT_EQ(SlotHashesMade(), made + 2);
  EXPECT_NE(second, first);
  EXPECT_EQ(second, PixelHash(*SurfaceSlot(kSlot)));
  // Written back as it was: the first hash again.
  ASSERT_EQ(FillSurface(kSlot, &corner, 0xFF102030u), 1);
  EXPECT_EQ(SlotPixelHash(kSlot, *SurfaceSlot(kSlot)), first);
  // Another record in the slot, of another size: its own pixels' hash.
  ASSERT_EQ(CreateSurfaceSlot(kSlot, 8, 8, 0), 1);
  const Rect small{0, 0, 8, 8};
  ASSERT_EQ(FillSurface(kSlot, &small, 0xFF102030u), 1);
  const uint64_t third = SlotPixelHash(kSlot, *SurfaceSlot(kSlot));
  EXPECT_EQ(SlotHashesMade(), made + 4);
  EXPECT_EQ(third, PixelHash(*SurfaceSlot(kSlot)));
  EXPECT_NE(third, first);
}

// Each slot keeps its own: two surfaces of the same pixels hash alike, and
// a write to one leaves the other's hash as it was.
TEST_F(SurfaceHashTest, EachSlotKeepsItsOwn) {
  const Rect whole{0, 0, 4, 4};
  for (int slot : {50, 51}) {
    ASSERT_EQ(CreateSurfaceSlot(slot, 4, 4, 0), 1);
    ASSERT_EQ(FillSurface(slot, &whole, 0xFF000000u), 1);
  }
  const uint64_t a = SlotPixelHash(50, *SurfaceSlot(50));
  EXPECT_EQ(SlotPixelHash(51, *SurfaceSlot(51)), a);
  ASSERT_EQ(FillSurface(51, &whole, 0xFFFFFFFFu), 1);
  const uint64_t made = SlotHashesMade();
  EXPECT_EQ(SlotPixelHash(50, *SurfaceSlot(50)), a);
  EXPECT_EQ(SlotHashesMade(), made) << "the slot not written keeps its hash";
  EXPECT_NE(SlotPixelHash(51, *SurfaceSlot(51)), a);
  EXPECT_EQ(SlotPixelHash(51, *SurfaceSlot(51)), PixelHash(*SurfaceSlot(51)));
}

}  // namespace
}  // namespace emaki
