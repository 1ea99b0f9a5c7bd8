/*
 * Checks script operators by row number: each case puts operands on a value stack, runs the row's
 * fold handler over them through a cursor, and compares the single entry left behind. Further
 * tests call the division, fixed-point and operand-fetch helpers directly. The expected numbers
 * pin wrap-around, truncation and out-of-range results, so a change in any of them changes what
 * scripts compute.
 */
#include "script/operators.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>

#include "script/fixed_math.h"
#include "script/operand_cursor.h"

namespace emaki {
namespace {

// Runs a row's fold handler on the given operands, as the compiler does.
Instruction Evaluate(int row, std::initializer_list<Instruction> operands) {
  ValueStack stack;
  for (const Instruction& v : operands) stack.Push(v);
  const Instruction command{8, 0, static_cast<int16_t>(row), 0, nullptr};
  OperandCursor cursor = TakeOperands(stack, command, static_cast<int>(operands.size()));
  // A missing handler is reported with EXPECT, since a gtest ASSERT cannot be used in a function
  // that returns a value; hence the second check before the call.
  RunHandler handler = FoldHandlerOf(row);
  EXPECT_NE(handler, nullptr) << row;
  if (handler) handler(&cursor);
  // The operands must be gone and only the result left, which is why entry 0 can be returned.
  EXPECT_EQ(stack.depth, 1) << row;
  return stack.entries[0];
}

TEST(Operators, RowsOverIntegers) {
  struct Case {
    int row;
    int32_t a, b, expected;
  };
  // Row 51 shifts in zeros, so -8 (0xFFFFFFF8) by 1 gives 0x7FFFFFFC, while row 22 keeps the sign
  // and gives -4. Row 47 takes x, then y, and returns an angle with 32767 as the half turn,
  // truncated: a quarter is 16383.5, so 16383. Rows 45 and 46 scale the second operand by the sine
  // and cosine of the first.
  const Case cases[] = {
      {16, 6, 7, 42},         {16, 0x10000, 0x10000, 0},  // low 32 bits
      {17, 7, -2, -3},        {18, 7, -2, 1},
      {18, -7, 2, -1},        {19, INT_MAX, 1, INT_MIN},
      {5, 10, 3, 13},                          // a[b]
      {20, 3, 5, -2},         {21, 1, 33, 2},  // count modulo 32
      {22, -8, 1, -4},        {51, -8, 1, 0x7FFFFFFC},
      {50, 3, 4, 48},         {23, 2, 2, 1},
      {24, -1, 0, 1},         {25, 1, 2, 0},
      {26, 0, -5, 1},         {27, 4, 4, 1},
      {28, 4, 4, 0},          {29, 0xC, 0xA, 0x8},
      {30, 0xC, 0xA, 0x6},    {31, 0xC, 0xA, 0xE},
      {32, 2, 3, 1},          {32, 0, 3, 0},
      {33, 0, 0, 0},          {33, 0, 9, 1},
      {44, 0xFF, 0x0F, 0xF0}, {47, 0, 1, 16383},
      {47, -1, 0, 32767},     {47, 0, -1, -16383},
      {47, 1, 1, 8191},       {48, 3, 4, 5},
      {45, 0x4000, 100, 100}, {46, 0x8000, 100, -100},
  };
  for (const Case& c : cases) {
    const Instruction r = Evaluate(c.row, {IntValue(c.a), IntValue(c.b)});
    EXPECT_EQ(r.index, kTagInt);
    EXPECT_EQ(r.value, c.expected) << "row " << c.row << " " << c.a << ", " << c.b;
  }
}

TEST(Operators, UnaryRows) {
  struct Case {
    int row;
    int32_t a, expected;
  };
  const Case cases[] = {
      {10, -4, -4},           {11, 0, -1}, {12, 0, 1},  {12, 7, 0},  {13, 5, -5},
      {13, INT_MIN, INT_MIN}, {49, 17, 4}, {49, -9, 0}, {4, 12, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.row, {IntValue(c.a)}).value, c.expected) << c.row;
}

TEST(Operators, ReferencesFromConstants) {
  // Rows 15 and 14 read no variable: the result is a reference, with the kind in the tag and the
  // variable's number as its value.
  const Instruction reg = Evaluate(15, {IntValue(100)});
  EXPECT_EQ(static_cast<uint16_t>(reg.index), 0x8010);
  EXPECT_EQ(reg.value, 100);
  const Instruction local = Evaluate(14, {IntValue(3)});
  EXPECT_EQ(static_cast<uint16_t>(local.index), 0x8110);
  EXPECT_EQ(local.value, 3);
}

TEST(Operators, FloatOperandsAreTruncated) {
  const Instruction f{0, 0, kTagFloat, std::bit_cast<int32_t>(-2.75f), nullptr};
  // Truncation is toward zero and comes before the operator: -2 + 10 is 8, where adding first
  // would give 7.25 and then 7.
  EXPECT_EQ(Evaluate(10, {f}).value, -2);
  EXPECT_EQ(Evaluate(19, {f, IntValue(10)}).value, 8);
}

// Undefined in the language; chosen so that nothing traps.
TEST(Operators, DivisionWithoutAResult) {
  EXPECT_EQ(OpDivide(5, 0), 0);
  EXPECT_EQ(OpRemainder(5, 0), 0);
  // The true quotient, 2^31, does not fit in 32 bits and wraps to INT_MIN.
  EXPECT_EQ(OpDivide(INT_MIN, -1), INT_MIN);
  EXPECT_EQ(OpRemainder(INT_MIN, -1), 0);
}

TEST(Operators, ParenthesisDropsFurtherOperands) { EXPECT_EQ(Evaluate(4, {IntValue(5), IntValue(6)}).value, 5); }

TEST(Operators, RunTimeRowsAreNotFolded) {
  for (int row : {0, 1, 3, 34, 35, 39, 40, 41, 121}) EXPECT_EQ(FoldHandlerOf(row), nullptr) << row;
}

TEST(FixedMath, CosineAndSine) {
  // A full turn is 0x10000 and 1.0 is 65536.
  EXPECT_EQ(CosFixed(0), 65536);
  EXPECT_EQ(CosFixed(0x4000), 0);
  EXPECT_EQ(CosFixed(0x8000), -65536);
  EXPECT_EQ(CosFixed(0xC000), 0);
  EXPECT_EQ(SinFixed(0x4000), 65536);
  EXPECT_EQ(CosFixed(0x10000), CosFixed(0));
  EXPECT_EQ(CosFixed(0x1235), CosFixed(0x1234));  // the low two bits do not count
  EXPECT_EQ(CosFixed(0x2000), 46340);             // cos 45 degrees x 65536, truncated
}

TEST(OperandCursor, FetchLeavesThePresetWhenItCannotRead) {
  ValueStack stack;
  stack.Push(Instruction{kInstrPoolText, 0, kTagString, 0, "text"});
  stack.Push(IntValue(9));
  OperandCursor cursor = TakeOperands(stack, Instruction{8, 2, 121, 0, nullptr}, 2);
  int32_t a = 77;
  int32_t b = 0;
  int32_t c = 55;
  // The innermost call runs first, so a, b and c are filled in push order. The string is stepped
  // over even though it leaves a alone, or b would not get the 9.
  FetchInt(FetchInt(FetchInt(&cursor, &a), &b), &c);
  EXPECT_EQ(a, 77);  // a string is not a number
  EXPECT_EQ(b, 9);
  EXPECT_EQ(c, 55);  // operands used up
}

TEST(OperandCursor, FetchStringCutsToTheBuffer) {
  ValueStack stack;
  stack.Push(Instruction{kInstrPoolText, 0, kTagString, 0, "abcdef"});
  OperandCursor cursor = TakeOperands(stack, Instruction{8, 1, 101, 0, nullptr}, 1);
  // Filled without a terminator, so the comparison also shows that FetchString writes one within
  // the four bytes.
  char out[4] = {'x', 'x', 'x', 'x'};
  FetchString(&cursor, out, sizeof out);
  EXPECT_STREQ(out, "abc");
}

TEST(OperandCursor, FloatTruncationOutOfRange) {
  EXPECT_EQ(TruncateFloatBits(std::bit_cast<int32_t>(3.9f)), 3);
  EXPECT_EQ(TruncateFloatBits(std::bit_cast<int32_t>(-3.9f)), -3);
  EXPECT_EQ(TruncateFloatBits(std::bit_cast<int32_t>(1e20f)), INT_MIN);
  EXPECT_EQ(TruncateFloatBits(0x7FC00000), INT_MIN);  // NaN
}

}  // namespace
}  // namespace emaki
