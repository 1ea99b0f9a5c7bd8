// The picture cache: budget from memory, hits, ageing and eviction.
#include "display/picture_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/surface/surface_table.h"

namespace emaki {
namespace {

// Loads small one-colour pictures into surface slots, stores them in the cache under a name and
// checks what can be found, copied back or has been evicted. A test sets the budget first, because
// a budget of 0 stores nothing and a new budget empties the cache. CachePicture returns the
// entry's index, which the copy, age and evict calls take, or -1 on failure. The cache and the
// surface table are global, so both are reset around each test.
constexpr uint64_t kGigabyte = uint64_t{1} << 30;

MemoryStatus TwoGigabytes() { return {2 * kGigabyte, 2 * kGigabyte}; }
// 64 GB is 2 to the power 36 and would become 0 in 32 bits. The virtual 3 GB lies below the 32-bit
// maximum, so only the physical figure can push the budget up to it.
MemoryStatus LotsOfMemory() { return {64 * kGigabyte, 3 * kGigabyte}; }

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetPictureCache();
    ResetSurfaceTable();
  }
  // A 4 x 4 picture (64 bytes) whose pixels all hold `value`.
  static void LoadPicture(int slot, uint32_t value, const char* name) {
    ASSERT_EQ(CreateSurfaceSlot(slot, 4, 4, 0), 1);
    FillSurface(slot, nullptr, value);
    SetSurfaceName(slot, name);
  }
  static uint32_t FirstPixel(int slot) { return reinterpret_cast<const uint32_t*>(SurfaceSlot(slot)->pixels)[0]; }
};

TEST_F(PictureCacheTest, BudgetFromMemory) {
  SetMemoryStatusSource(TwoGigabytes);
  // The budget is the largest of the two percentages and the minimum, then cut to the maximum.
  // Fractions are dropped: 10 % of 2147483648 is 214748364.8 and gives 214748364. The fourth
  // setting, 7 in one row, changes nothing there.
  struct Case {
    uint32_t physical, virtualPercent, minimum, fourth, maximum;
    uint32_t budget;
    const char* why;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, "every setting 0"},
      {10, 0, 0, 0, 128u << 20, 128u << 20, "10 % of 2 GB clamps to 128 MB"},
      {10, 0, 0, 0, 0xFFFFFFFFu, 214748364, "10 % of 2 GB"},
      {0, 5, 0, 0, 0xFFFFFFFFu, 107374182, "5 % of the virtual 2 GB"},
      {1, 2, 1000, 7, 0xFFFFFFFFu, 42949672, "the larger percentage"},
      {0, 0, 1u << 20, 0, 0xFFFFFFFFu, 1u << 20, "the minimum"},
      {0, 0, 1u << 20, 0, 4096, 4096, "the maximum wins over the minimum"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetPictureCacheBudget(c.physical, c.virtualPercent, c.minimum, c.fourth, c.maximum), 1);
    EXPECT_EQ(PictureCacheBudget(), c.budget) << c.why;
  }
  SetMemoryStatusSource(LotsOfMemory);
  SetPictureCacheBudget(100, 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(PictureCacheBudget(), 0xFFFFFFFFu) << "64 GB counted in 64 bits, kept to the maximum";
}

TEST_F(PictureCacheTest, NothingCachedWithoutBudget) {
  LoadPicture(1, 5, "bg01");
  SetMemoryStatusSource(TwoGigabytes);
  SetPictureCacheBudget(0, 0, 0, 0, 0);
  EXPECT_EQ(CachePicture(1, "cg/bg01.png", 256), -1);
  EXPECT_EQ(FindCachedPicture("cg/bg01.png"), -1);
}

TEST_F(PictureCacheTest, SecondLoadCopiesFromTheCache) {
  // With both percentages 0 and minimum equal to maximum, the budget is 1000 bytes whatever memory
  // the machine has.
  SetPictureCacheBudget(0, 0, 1000, 0, 1000);
  LoadPicture(1, 0xFF112233, "bg01");
  const int index = CachePicture(1, "cg/BG01.png", 256);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(PictureCacheBytesUsed(), 64u);
  EXPECT_EQ(FindCachedPicture("CG/bg01.PNG"), index) << "case ignored";
  EXPECT_EQ(FindCachedPicture("cg/bg01.pn"), -1) << "whole names only";
  EXPECT_EQ(FindCachedPicture("cg/bg01.png2"), -1);
  ASSERT_EQ(CreateSurfaceSlot(2, 4, 4, 0), 1);
  // The target is blanked first, so the colour found below can only have come from the cache.
  FillSurface(2, nullptr, 0);
  EXPECT_EQ(CopyCachedPicture(2, index, 256), 1);
  EXPECT_EQ(FirstPixel(2), 0xFF112233u);
  // The copy also carries the surface name the picture had when it was cached, not the file name
  // it is cached under.
  EXPECT_STREQ(SurfaceName(2), "bg01");
  ASSERT_EQ(CreateSurfaceSlot(3, 2, 2, 0), 1);
  EXPECT_EQ(CopyCachedPicture(3, index, 256), 0) << "a smaller slot";
  EXPECT_EQ(CopyCachedPicture(4, index, 256), 0) << "empty slot";
  EXPECT_EQ(CopyCachedPicture(2, 1, 256), 0) << "empty entry";
}

TEST_F(PictureCacheTest, LongNamesAreNotConfusedByTheirPrefix) {
  SetPictureCacheBudget(0, 0, 1000, 0, 1000);
  // The two names agree in their first 31 characters, so a comparison that stopped there would
  // return entry 0 instead of 1.
  const std::string prefix(31, 'p');
  LoadPicture(1, 1, "a");
  LoadPicture(2, 2, "b");
  ASSERT_EQ(CachePicture(1, prefix + "_one.png", 1), 0);
  ASSERT_EQ(CachePicture(2, prefix + "_two.png", 1), 1);
  EXPECT_EQ(FindCachedPicture(prefix + "_two.png"), 1);
}

TEST_F(PictureCacheTest, AgeingAndEvictionOfTheOldest) {
  // Room for three 64-byte pictures: used + size must stay below 200.
  SetPictureCacheBudget(0, 0, 200, 0, 200);
  for (int slot = 1; slot <= 4; ++slot) LoadPicture(slot, uint32_t(slot), "p");
  // The last argument is the entry's own step: it is added to that entry's age each time another
  // picture is cached here, and a new entry starts at age 0.
  ASSERT_EQ(CachePicture(1, "one", 10), 0);
  ASSERT_EQ(CachePicture(2, "two", 20), 1);
  ASSERT_EQ(CachePicture(3, "three", 30), 2);
  // one aged by 10 twice, two by 20 once, three is new.
  EXPECT_EQ(CacheEntryAge(0), 20);
  EXPECT_EQ(CacheEntryAge(1), 20);
  EXPECT_EQ(CacheEntryAge(2), 0);
  // Three pictures use 192 bytes and a fourth would make 256, so one has to go. Entries 0 and 1
  // are both 20 old and the lower index is taken. The two that stay then age by their own steps,
  // 20 to 40 and 0 to 30.
  ASSERT_EQ(CachePicture(4, "four", 5), 0) << "the first of the equal oldest goes, its index reused";
  EXPECT_EQ(FindCachedPicture("one"), -1);
  EXPECT_EQ(PictureCacheBytesUsed(), 192u);
  EXPECT_EQ(CacheEntryAge(1), 40);
  EXPECT_EQ(CacheEntryAge(2), 30);
  EXPECT_EQ(CacheEntryAge(0), 0);
  EXPECT_EQ(CachePicture(1, "x", -1), -1) << "negative step";
  EXPECT_EQ(CachePicture(9, "x", 1), -1) << "empty slot";
}

TEST_F(PictureCacheTest, TooLargeAPictureEmptiesTheCacheAndFails) {
  SetPictureCacheBudget(0, 0, 100, 0, 100);
  LoadPicture(1, 1, "small");
  ASSERT_EQ(CachePicture(1, "small", 1), 0);
  ASSERT_EQ(CreateSurfaceSlot(2, 8, 8, 0), 1);
  // The 8 x 8 picture needs 256 bytes against a budget of 100, so even an empty cache cannot hold
  // it, and the small picture is lost on the way.
  EXPECT_EQ(CachePicture(2, "large", 1), -1);
  EXPECT_EQ(FindCachedPicture("small"), -1);
  EXPECT_EQ(PictureCacheBytesUsed(), 0u);
}

TEST_F(PictureCacheTest, TouchKeepsAnAgeThatWouldOverflow) {
  SetPictureCacheBudget(0, 0, 1000, 0, 1000);
  LoadPicture(1, 1, "a");
  LoadPicture(2, 2, "b");
  // With a step of INT32_MAX, caching the second picture already brings the first to the highest
  // age. Touching entry 1 would add the step again, and the age is kept instead of wrapping to a
  // negative number.
  ASSERT_EQ(CachePicture(1, "a", INT32_MAX), 0);
  ASSERT_EQ(CachePicture(2, "b", 1), 1);
  EXPECT_EQ(CacheEntryAge(0), INT32_MAX);
  TouchCacheEntry(1, 1);
  EXPECT_EQ(CacheEntryAge(0), INT32_MAX);
}

TEST_F(PictureCacheTest, ClearAndBudgetChangesEmptyTheCache) {
  SetPictureCacheBudget(0, 0, 1000, 0, 1000);
  LoadPicture(1, 1, "a");
  ASSERT_EQ(CachePicture(1, "a", 1), 0);
  EXPECT_EQ(EvictCacheEntry(0), 1);
  // Evicting returns 1 only when an entry was there; an entry already empty and an index outside
  // the table both give 0.
  EXPECT_EQ(EvictCacheEntry(0), 0);
  EXPECT_EQ(EvictCacheEntry(-1), 0);
  EXPECT_EQ(EvictCacheEntry(256), 0);
  ASSERT_EQ(CachePicture(1, "a", 1), 0);
  // Even a larger budget drops what was cached, so the picture has to be stored again before the
  // clear is tried.
  SetPictureCacheBudget(0, 0, 2000, 0, 2000);
  EXPECT_EQ(FindCachedPicture("a"), -1);
  ASSERT_EQ(CachePicture(1, "a", 1), 0);
  EXPECT_EQ(ClearPictureCache(), 1);
  EXPECT_EQ(PictureCacheBytesUsed(), 0u);
  EXPECT_EQ(FindCachedPicture("a"), -1);
}

}  // namespace
}  // namespace emaki
