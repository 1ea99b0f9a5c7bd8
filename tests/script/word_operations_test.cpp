// The shared word-operation codes and the one difference between commands:
// how code 35 divides.
#include "script/word_operations.h"

#include <gtest/gtest.h>

#include <climits>

namespace emaki {
namespace {

// Each row runs twice, once with the default division and once with kSigned, so the two result
// columns can differ only where the division of code 35 matters.
TEST(WordOperations, EveryCode) {
  struct Case {
    int32_t op, word, value;
    int32_t unsignedResult, signedResult;  // by the division of code 35
  };
  // For code 35, unsigned division reads -2 as 4294967294, so halving it gives 0x7FFFFFFF where
  // signed division gives -1. Likewise -42 by -5 is 0 unsigned, since 4294967254 is below
  // 4294967291, and 8 signed.
  const Case cases[] = {
      {0, 5, -9, -9, -9},
      {1, 0x0F, 0xF0, 0xFF, 0xFF},
      {2, 0xFF, 5, 0xFA, 0xFA},
      {3, 0x0F, 0x3C, 0x0C, 0x0C},
      {4, 0x0F, 0xFF, 0xF0, 0xF0},
      {16, INT32_MAX, 1, INT32_MIN, INT32_MIN},
      {17, INT32_MIN, 1, INT32_MAX, INT32_MAX},
      {18, 0x10000, 0x10000, 0, 0},
      {34, -6, 7, -42, -42},
      {19, -7, 2, -3, -3},
      {20, -7, 2, -1, -1},
      {19, 7, 0, 7, 7},  // a divisor of 0 leaves the word
      {20, 7, 0, 7, 7},
      {35, 7, 0, 7, 7},
      {19, INT32_MIN, -1, INT32_MIN, INT32_MIN},  // wraps instead of trapping
      {20, INT32_MIN, -1, 0, 0},
      {20, -7, -1, 0, 0},
      {35, -2, 2, 0x7FFFFFFF, -1},
      {35, -42, -5, 0, 8},
      {35, INT32_MIN, -1, 0, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " op " << c.op << " " << c.value);
    EXPECT_TRUE(IsWordOperation(c.op));
    int32_t word = c.word;
    EXPECT_TRUE(ApplyWordOperation(c.op, &word, c.value));
    EXPECT_EQ(word, c.unsignedResult);
    // The first call wrote its result through the pointer, so the word is set back before the
    // signed pass.
    word = c.word;
    EXPECT_TRUE(ApplyWordOperation(c.op, &word, c.value, Code35Division::kSigned));
    EXPECT_EQ(word, c.signedResult);
  }
}

TEST(WordOperations, OtherCodesLeaveTheWord) {
  // 5, 15, 21, 33 and 36 sit right beside the accepted codes 0 to 4, 16 to 20, 34 and 35, so a
  // range check off by one would show.
  for (int32_t op : {5, 15, 21, 33, 36, 128, 255, -1}) {
    int32_t word = 42;
    EXPECT_FALSE(IsWordOperation(op)) << op;
    EXPECT_FALSE(ApplyWordOperation(op, &word, 9)) << op;
    EXPECT_EQ(word, 42);
  }
}

}  // namespace
}  // namespace emaki
