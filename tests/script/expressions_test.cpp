/*
 * Runs small scripts through the headless runner and reads the results back from registers,
 * covering operators, functions, assignment targets, local variables and input hooks. Inputs are
 * set after the runner is built, since its constructor resets the script system, and before the
 * tick that runs the script. The scripts end in a long Wait, so one tick computes everything and
 * then stops at a known place.
 */
#include "script/expression_functions.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>

#include "headless_runner.h"
#include "script/random.h"

namespace emaki {
namespace {

using test::HeadlessRunner;

// Each expression is computed at run time from @1 = a and @2 = b, so the
// interpreter's handlers (not the compiler's folding) give the result.
TEST(Expressions, OperatorsAtRunTime) {
  struct Case {
    int32_t a;
    int32_t b;
    const char* expression;
    int32_t expected;
  };
  // Division truncates toward zero and the remainder takes the sign of the dividend. Shift counts
  // use their low five bits, so 33 shifts by 1. >> keeps the sign while %BitSHR shifts in a zero,
  // and %BitMask clears bits: 0xF0 without 0x30 is 0xC0. For %Ang a half turn is 32767, so a
  // quarter is 16383.5 cut to 16383.
  const Case cases[] = {
      {7, -2, "@1 / @2", -3},
      {7, -2, "@1 % @2", 1},
      {-7, 2, "@1 % @2", -1},
      {1, 33, "@1 << @2", 2},
      {-8, 1, "@1 >> @2", -4},
      {-8, 1, "%BitSHR(@1, @2)", 0x7FFFFFFC},
      {-8, 1, "%BitSHL(@1, @2)", -16},
      {0xF0, 0x30, "%BitMask(@1, @2)", 0xC0},
      {5, 0, "@1 / @2", 0},  // division by zero gives 0
      {5, 0, "@1 % @2", 0},
      {INT_MIN, -1, "@1 / @2", INT_MIN},
      {INT_MIN, -1, "@1 % @2", 0},
      {INT_MAX, 1, "@1 + @2", INT_MIN},  // wraps
      {INT_MIN, 0, "-@1", INT_MIN},
      {0x10000, 0x10000, "@1 * @2", 0},
      {3, 4, "@1 <= @2", 1},
      {3, 4, "@1 > @2", 0},
      {3, 3, "@1 != @2", 0},
      {6, 3, "@1 & @2", 2},
      {6, 3, "@1 ^ @2", 5},
      {6, 3, "@1 | @2", 7},
      {6, 0, "@1 && @2", 0},
      {6, 0, "@1 || @2", 1},
      {0, 0, "!@1", 1},
      {0, 0, "~@1", -1},
      {0, 1, "%Ang(@1, @2)", 16383},
      {-1, 0, "%Ang(@1, @2)", 32767},
      {0, -1, "%Ang(@1, @2)", -16383},
      {1, 1, "%Ang(@1, @2)", 8191},
      {3, 4, "%Dist(@1, @2)", 5},
      {INT_MIN, INT_MIN, "%Dist(@1, @2)", INT_MIN},  // beyond the range: as x86 converts
      {17, 0, "%Sqrt(@1)", 4},
      {-4, 0, "%Sqrt(@1)", 0},
      {0x4000, 1000, "%SinMul(@1, @2)", 1000},
      {0x8000, 1000, "%CosMul(@1, @2)", -1000},
      {10, 20, "(@1)[@2]", 30},  // a[b] is a + b
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    SetRegister(1, c.a);
    SetRegister(2, c.b);
    ASSERT_TRUE(r.StartWith(std::string(":s\n@3 = ") + c.expression + "\nWait 100\n")) << c.expression;
    r.Tick();
    EXPECT_EQ(r.Reg(3), c.expected) << c.a << " " << c.expression << " " << c.b;
  }
}

TEST(Expressions, AssignmentTargets) {
  HeadlessRunner r;
  SetRegister(10, 4);
  // @10 holds 4, so @(@10 + 1) names register 5. Writes to register 5000 and to local 64 fall
  // outside and are dropped; the last local is 63.
  ASSERT_TRUE(
      r.StartWith(":s\n@1 = @2 = 5\n@@3 = 9\n@4 = @@3 + 1\n@(@10 + 1) = 8\n@(5000) = 1\n@(-1) = 1\n"
                  "@@(64) = 1\n@6 = @(5000) + 2\n@7 = @@(70)\nWait 100\n"));
  // A nonzero start shows that the 0 read back at the end was written by the script.
  SetRegister(7, 77);
  r.Tick();
  EXPECT_EQ(r.Reg(1), 5);
  EXPECT_EQ(r.Reg(2), 5);
  EXPECT_EQ(LocalVariables(kMainContextObject)[3], 9);
  EXPECT_EQ(r.Reg(4), 10);
  EXPECT_EQ(r.Reg(5), 8);
  EXPECT_EQ(LocalVariables(kMainContextObject)[63], 0);
  EXPECT_EQ(r.Reg(6), 2);  // a register outside the file reads as missing: preset 0
  EXPECT_EQ(r.Reg(7), 0);  // local 70 reads as missing: the value's preset 0
}

TEST(Expressions, LocalVariablesBelongToTheRunningObject) {
  HeadlessRunner r;
  // CAnime starts a thread on object 6, so the object is allocated before the tick.
  AllocObject(6);
  ASSERT_TRUE(r.StartWith(":s\n@@0 = 1\nCAnime 6 \"t\"\nWait 100\n:t\n@@0 = 2\n@1 = @@0\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(LocalVariables(kMainContextObject)[0], 1);
  EXPECT_EQ(LocalVariables(6)[0], 2);
  EXPECT_EQ(r.Reg(1), 2);
}

TEST(Expressions, FloatRegisterTargetsKeepTheIntegerPart) {
  HeadlessRunner r;
  ASSERT_TRUE(r.StartWith(":s\nRegCalc 1 3 0x10030000\nWait 100\n"));
  r.Tick();
  // The register holds the bits of 3.0f, 0x40400000, and not the integer 3.
  EXPECT_EQ(r.Reg(1), std::bit_cast<int32_t>(3.0f));
}

TEST(Expressions, InputFunctions) {
  HeadlessRunner r;
  SetHook(&ScriptInputReaders::cursorX, [] { return 120; });
  SetHook(&ScriptInputReaders::cursorY, [] { return 40; });
  // The mouse button functions pass this value on unchanged, 0x80 or 1, and do not reduce it to a
  // flag.
  SetHook(&ScriptInputReaders::keyState, [](int code) -> uint8_t { return code == 272 ? 0x80 : code == 273 ? 1 : 0; });
  SetHook(&ScriptInputReaders::heldButtons, [] { return 0xA5u; });
  // The cursor is at x 120: a box from 100 with width 21 covers it, width 20 ends at 119, and a
  // box of size 0 holds nothing.
  ASSERT_TRUE(
      r.StartWith(":s\n@1 = %MouseX\n@2 = %MouseY\n@3 = %MouseBL\n@4 = %MouseBR\n@5 = %PADALL\n"
                  "@6 = %FileFlag\n@7 = %AINBOX(100, 40, 21, 1)\n@8 = %AINBOX(100, 40, 20, 1)\n"
                  "@9 = %AINBOX(120, 40, 0, 0)\nWait 100\n"));
  r.Tick();
  ClearHooks<ScriptInputReaders>();
  const int32_t expected[] = {120, 40, 0x80, 1, 0xA5, 0, 1, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.Reg(i + 1), expected[i]) << i + 1;
}

// 0 && f still evaluates f: the random state moves.
TEST(Expressions, BothSidesAreEvaluated) {
  HeadlessRunner r;
  SetRandomState(12345);
  ASSERT_TRUE(r.StartWith(":s\n@1 = @2 && %Random(10)\nWait 100\n"));
  r.Tick();
  EXPECT_EQ(r.Reg(1), 0);
  // A short circuit on the zero in @2 would have left the state at 12345.
  EXPECT_EQ(RandomState(), 0x5F242C35u);
}

}  // namespace
}  // namespace emaki
