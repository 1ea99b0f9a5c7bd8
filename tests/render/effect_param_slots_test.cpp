/*
 * Exercises a pool of parameter blocks that objects claim by their own number. AcquireEffectSlot
 * returns the block an owner already holds or takes the lowest free one, ApplyEffectParamOp
 * changes or reads a parameter by operation code, and ReleaseEffectSlot and SweepEffectSlots give
 * blocks back. Blocks are numbered from 1, and 0 reports that none was available. The expected
 * numbers hold only if each test starts with an empty pool.
 */
#include "render/effect_param_slots.h"

#include <gtest/gtest.h>

#include <climits>

#include "render_fixture.h"

namespace emaki::test {
namespace {

class EffectParamSlotsTest : public RenderTest {};

TEST_F(EffectParamSlotsTest, OwnerKeepsItsBlockAndAReleasedBlockKeepsItsParameters) {
  const int block = AcquireEffectSlot(7);
  EXPECT_EQ(block, 1);
  EXPECT_EQ(AcquireEffectSlot(7), block);
  ApplyEffectParamOp(block, 3, 1234, 0);
  EXPECT_EQ(ReleaseEffectSlot(block), 0);
  // Owner 0 alone does not mean free: the block held by object 0 shows the same value.
  EXPECT_EQ(EffectParamSlotAt(block)->owner, 0);
  EXPECT_EQ(AcquireEffectSlot(9), block) << "the lowest free block";
  EXPECT_EQ(ApplyEffectParamOp(block, 3, 0, 255), 1234) << "the parameters object 7 left";
}

// Object 0 owns a block of its own: another object's block is not its,
// and its release or a sweep while it stands frees only its own.
TEST_F(EffectParamSlotsTest, ObjectZeroOwnsABlockOfItsOwn) {
  EXPECT_EQ(AcquireEffectSlot(0), 1);
  EXPECT_EQ(EffectParamSlotAt(1)->owner, 0);
  EXPECT_EQ(AcquireEffectSlot(5), 2);
  EXPECT_EQ(AcquireEffectSlot(0), 1);
  ApplyEffectParamOp(2, 3, 77, 0);
  SweepEffectSlots([](int object) { return object == 0 || object == 5; });
  // Getting block 3 proves that the sweep left blocks 1 and 2 taken, although the owner field of
  // block 1 reads 0.
  EXPECT_EQ(AcquireEffectSlot(9), 3);
  EXPECT_EQ(ReleaseEffectSlot(1), 0);
  EXPECT_EQ(AcquireEffectSlot(5), 2);
  EXPECT_EQ(ApplyEffectParamOp(2, 3, 0, 255), 77);
  EXPECT_EQ(AcquireEffectSlot(0), 1) << "the lowest free block again";
}

TEST_F(EffectParamSlotsTest, PoolRunsOut) {
  // Filling an empty pool in order gives object n block n, which the lookup of owner 1000 below
  // relies on.
  for (int object = 1; object <= kEffectParamSlotCount; ++object) ASSERT_EQ(AcquireEffectSlot(object), object);
  EXPECT_EQ(AcquireEffectSlot(kEffectParamSlotCount + 1), 0) << "the 1502nd distinct owner";
  EXPECT_EQ(AcquireEffectSlot(1000), 1000) << "an owner still finds its block";
}

TEST_F(EffectParamSlotsTest, SweepFreesBlocksOfMissingObjects) {
  AcquireEffectSlot(3);
  AcquireEffectSlot(4);
  AcquireEffectSlot(5);
  // The predicate answers whether an object still exists; blocks for which it says false are
  // freed. Only object 4, in block 2, stays.
  SweepEffectSlots([](int object) { return object == 4; });
  EXPECT_EQ(EffectParamSlotAt(1)->owner, 0);
  EXPECT_EQ(EffectParamSlotAt(2)->owner, 4);
  EXPECT_EQ(EffectParamSlotAt(3)->owner, 0);
}

TEST_F(EffectParamSlotsTest, Operations) {
  // p is the parameter before the operation, v the operand. Division truncates toward zero and the
  // remainder takes the sign of p: 7 by -2 gives -3, and -7 by 3 leaves -1.
  struct Case {
    int32_t p;
    int op;
    int32_t v;
    int32_t expected;
  } cases[] = {
      {0xFF, 2, 5, 0xFA},
      {7, 19, -2, -3},
      {-7, 20, 3, -1},
      {42, 255, 9, 42},
      {42, 7, 9, 42},  // unknown codes read
      {1, 0, -9, -9},
      {0x0F, 1, 0xF0, 0xFF},
      {0x0F, 3, 0x3C, 0x0C},
      {0x0F, 4, 0xFF, 0xF0},
      {INT32_MAX, 16, 1, INT32_MIN},  // wraps
      {INT32_MIN, 17, 1, INT32_MAX},
      {0x10000, 18, 0x10000, 0},
      {-6, 34, 7, -42},
      {-42, 35, 5, -8},
      {7, 19, 0, 7},  // a divisor of 0 leaves the parameter
      {7, 20, 0, 7},
      {INT32_MIN, 19, -1, INT32_MIN},
      {INT32_MIN, 20, -1, 0},  // the quotient wraps; nothing remains
      {-42, 35, -5, 8},        // signed here, unlike the other commands
  };
  const int block = AcquireEffectSlot(1);
  for (const Case& c : cases) {
    // Code 0 stores its operand, which puts p in place so that no case depends on the one before.
    ApplyEffectParamOp(block, 18, c.p, 0);
    EXPECT_EQ(ApplyEffectParamOp(block, 18, c.v, c.op), c.expected) << c.p << " op " << c.op << " " << c.v;
    // The value returned must also be the value stored, even where the operation changed nothing.
    EXPECT_EQ(EffectParamSlotAt(block)->params[18], c.expected);
  }
}

TEST_F(EffectParamSlotsTest, OutOfRangeChangesNothing) {
  const int block = AcquireEffectSlot(2);
  ApplyEffectParamOp(block, 0, 5, 0);
  // Valid block numbers run from 1 to kEffectParamSlotCount, so these are the nearest misses on
  // either side.
  for (int number : {0, -1, kEffectParamSlotCount + 1}) {
    EXPECT_EQ(ApplyEffectParamOp(number, 0, 9, 0), 0) << number;
    EXPECT_EQ(ReleaseEffectSlot(number), 0);
  }
  // A block has parameters 0 to 18; 19 is the first index past the end.
  for (int index : {-1, 19, 100}) EXPECT_EQ(ApplyEffectParamOp(block, index, 9, 0), 0) << index;
  EXPECT_EQ(EffectParamSlotAt(block)->owner, 2);
  // Code 255 reads and ignores its operand, so the 5 stored at the start shows that none of the
  // rejected calls wrote.
  EXPECT_EQ(ApplyEffectParamOp(block, 0, 0, 255), 5);
  EXPECT_EQ(EffectParamSlotAt(0), nullptr);
  EXPECT_EQ(EffectParamSlotAt(kEffectParamSlotCount + 1), nullptr);
}

}  // namespace
}  // namespace emaki::test
