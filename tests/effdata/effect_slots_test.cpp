// The slot table's rules, shared by every kind: taking frees the old block
// and leaves a zero-filled new one, releasing clears only a slot with a block.
#include "effects/effect_slots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace emaki::test {
namespace {

class EffectSlots : public ::testing::Test {
 protected:
  void SetUp() override { ResetEffectSlots(); }
  void TearDown() override { ResetEffectSlots(); }
};

TEST_F(EffectSlots, EverySlotStartsEmpty) {
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    const EffectSlotBlock b = EffectSlotData(slot);
    EXPECT_EQ(b.data, nullptr) << slot;
    EXPECT_EQ(b.size, 0u) << slot;
  }
}

TEST_F(EffectSlots, ANewKindTakesTheSlotWithAZeroFilledBlock) {
  uint8_t* grid = TakeEffectSlot(31, 100);
  ASSERT_NE(grid, nullptr);
  std::fill(grid, grid + 100, 0xAB);
  uint8_t* palette = TakeEffectSlot(31, 12);
  ASSERT_NE(palette, nullptr);
  const EffectSlotBlock b = EffectSlotData(31);
  EXPECT_EQ(b.data, palette);
  EXPECT_EQ(b.size, 12u);
  EXPECT_TRUE(std::all_of(b.data, b.data + 12, [](uint8_t v) { return v == 0; }));
  // Neighbours are untouched.
  EXPECT_EQ(EffectSlotData(30).data, nullptr);
}

TEST_F(EffectSlots, ReleaseClearsASlotOfAnyKindAndIgnoresAnEmptyOne) {
  for (uint64_t size : {4u, 32u, 4096u}) {
    ASSERT_NE(TakeEffectSlot(4, size), nullptr);
    SlotRelease(4);
    EXPECT_EQ(EffectSlotData(4).data, nullptr);
    EXPECT_EQ(EffectSlotSize(4), 0u);
  }
  SlotRelease(4);
  EXPECT_EQ(EffectSlotSize(4), 0u);
}

TEST_F(EffectSlots, AFailedTakeKeepsItsSizeWithoutABlockUntilTheNextTake) {
  ASSERT_NE(TakeEffectSlot(2, 8), nullptr);
  EXPECT_EQ(TakeEffectSlot(2, kMaxEffectSlotBytes + 1), nullptr);
  EXPECT_EQ(EffectSlotSize(2), kMaxEffectSlotBytes + 1);
  EXPECT_EQ(EffectSlotData(2).data, nullptr);
  EXPECT_EQ(EffectSlotData(2).size, 0u);  // readers never see a size without a block
  // A slot without a block is not released.
  SlotRelease(2);
  EXPECT_EQ(EffectSlotSize(2), kMaxEffectSlotBytes + 1);
  // Sizes past 32 bits are recorded as the largest.
  EXPECT_EQ(TakeEffectSlot(2, 1ull << 40), nullptr);
  EXPECT_EQ(EffectSlotSize(2), 0xFFFFFFFFu);
  ASSERT_NE(TakeEffectSlot(2, 4), nullptr);
  EXPECT_EQ(EffectSlotData(2).size, 4u);
}

TEST_F(EffectSlots, SizeZeroLeavesTheSlotEmpty) {
  ASSERT_NE(TakeEffectSlot(9, 64), nullptr);
  EXPECT_EQ(TakeEffectSlot(9, 0), nullptr);
  EXPECT_EQ(EffectSlotSize(9), 0u);
  EXPECT_EQ(EffectSlotData(9).data, nullptr);
}

TEST_F(EffectSlots, NumbersOutsideTheTableTouchNothing) {
  for (int slot : {-1, 32, 1000, INT32_MIN}) {
    EXPECT_EQ(TakeEffectSlot(slot, 16), nullptr) << slot;
    SlotRelease(slot);
    EXPECT_EQ(EffectSlotData(slot).data, nullptr) << slot;
    EXPECT_EQ(EffectSlotSize(slot), 0u) << slot;
  }
  for (int slot = 0; slot < kEffectSlotCount; ++slot) EXPECT_EQ(EffectSlotSize(slot), 0u) << slot;
}

}  // namespace
}  // namespace emaki::test
