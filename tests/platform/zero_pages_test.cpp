// Clearing in place: every byte of the range becomes zero whatever its
// alignment, and nothing outside the range is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/zero_pages.h"

namespace emaki::platform {
namespace {

TEST(ZeroPages, EveryByteOfTheRangeAndNoOtherBecomesZero) {
  constexpr size_t kPage = kMemoryPageSize;
  const struct {
    size_t start;
    size_t size;
    std::vector<size_t> marks;  // offsets within the range holding a byte
  } kCases[] = {
      {0, 3 * kPage, {0, kPage - 1, 2 * kPage + 17}},
      {5, kPage, {0, kPage - 6, kPage - 5, kPage - 1}},  // across a page edge
      {kPage - 1, 2, {0, 1}},
      {100, 10, {9}},
      {7, 2 * kPage + 3, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.start);
    // Aligned storage so that the page edges fall where the cases say.
    std::vector<uint8_t> storage(6 * kPage + kPage);
    uint8_t* base = storage.data() + (kPage - reinterpret_cast<uintptr_t>(storage.data()) % kPage) % kPage;
    for (size_t i = 0; i < 6 * kPage; ++i) base[i] = 0;
    // The bytes just outside the range.
    if (c.start > 0) base[c.start - 1] = 0xEE;
    base[c.start + c.size] = 0xEE;
    for (size_t m : c.marks) base[c.start + m] = 0x5A;
    ZeroTouchedPages(base + c.start, c.size);
    for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(base[c.start + i], 0) << i;
    EXPECT_EQ(base[c.start + c.size], 0xEE);
    if (c.start > 0) {
      EXPECT_EQ(base[c.start - 1], 0xEE);
    }
  }
}

}  // namespace
}  // namespace emaki::platform
