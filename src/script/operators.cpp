/*
 * Implements the script operators and binds them to command rows. Unary and Binary wrap a plain
 * function as a handler: operands are read with FetchInt, first pushed first, and the result goes
 * back on the stack. kFoldRows serves both constant folding, through FoldHandlerOf, and running,
 * through BindOperatorHandlers, so the two share one implementation.
 */
#include "script/operators.h"

#include <bit>
#include <cmath>

#include "script/fixed_math.h"
#include "script/operand_cursor.h"

namespace emaki {
namespace {

uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

// A double truncated toward zero as the x86 conversion does it: NaN and
// values out of range give INT32_MIN.
int32_t TruncateDouble(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

template <int32_t (*Op)(int32_t)>
void Unary(OperandCursor* cursor) {
  int32_t a = 0;
  FetchInt(cursor, &a);
  PushInt(cursor, Op(a));
}

template <int32_t (*Op)(int32_t, int32_t)>
void Binary(OperandCursor* cursor) {
  // Preset to 0 because FetchInt leaves its output alone for a missing or unreadable operand.
  int32_t a = 0;
  int32_t b = 0;
  FetchInt(FetchInt(cursor, &a), &b);
  PushInt(cursor, Op(a, b));
}

int32_t Identity(int32_t a) { return a; }
int32_t LessEqual(int32_t a, int32_t b) { return a <= b; }
int32_t Less(int32_t a, int32_t b) { return a < b; }
int32_t GreaterEqual(int32_t a, int32_t b) { return a >= b; }
int32_t Greater(int32_t a, int32_t b) { return a > b; }
int32_t Equal(int32_t a, int32_t b) { return a == b; }
int32_t NotEqual(int32_t a, int32_t b) { return a != b; }
int32_t And(int32_t a, int32_t b) { return a & b; }
int32_t Xor(int32_t a, int32_t b) { return a ^ b; }
int32_t Or(int32_t a, int32_t b) { return a | b; }
// Both operands are already on the stack when the handler runs, so the right side is not skipped
// when the left one decides.
int32_t LogicalAnd(int32_t a, int32_t b) { return a != 0 && b != 0; }
int32_t LogicalOr(int32_t a, int32_t b) { return a != 0 || b != 0; }

// Unary + and ( both pass their first operand on as an integer; further
// operands of ( are dropped.
void PassOn(OperandCursor* cursor) { Unary<Identity>(cursor); }

void LocalRef(OperandCursor* cursor) {
  int32_t n = 0;
  FetchInt(cursor, &n);
  PushLocalRef(cursor, n);
}

void RegisterRef(OperandCursor* cursor) {
  int32_t n = 0;
  FetchInt(cursor, &n);
  // Pushes a reference, not the register's value, which is read when a later command fetches it.
  PushGlobalRef(cursor, n);
}

// Empties the whole stack, so results a statement left unused do not pile up.
void StatementEnd(OperandCursor* cursor) { cursor->stack->depth = 0; }

struct FoldRow {
  int row;
  RunHandler handler;
};

constexpr FoldRow kFoldRows[] = {
    {4, PassOn},
    {5, Binary<OpAdd>},  // a[b] is a + b
    {10, PassOn},
    {11, Unary<OpComplement>},
    {12, Unary<OpNot>},
    {13, Unary<OpNegate>},
    {14, LocalRef},
    {15, RegisterRef},
    {16, Binary<OpMultiply>},
    {17, Binary<OpDivide>},
    {18, Binary<OpRemainder>},
    {19, Binary<OpAdd>},
    {20, Binary<OpSubtract>},
    {21, Binary<OpShiftLeft>},
    {22, Binary<OpShiftRight>},
    {23, Binary<LessEqual>},
    {24, Binary<Less>},
    {25, Binary<GreaterEqual>},
    {26, Binary<Greater>},
    {27, Binary<Equal>},
    {28, Binary<NotEqual>},
    {29, Binary<And>},
    {30, Binary<Xor>},
    {31, Binary<Or>},
    {32, Binary<LogicalAnd>},
    {33, Binary<LogicalOr>},
    {44, Binary<OpBitMask>},
    {45, Binary<OpSinMul>},
    {46, Binary<OpCosMul>},
    {47, Binary<OpAngle>},
    {48, Binary<OpDistance>},
    {49, Unary<OpSquareRoot>},
    {50, Binary<OpShiftLeft>},
    {51, Binary<OpShiftRightLogical>},
};

}  // namespace

// Arithmetic goes through unsigned, where overflow wraps; signed overflow would be undefined.
// Negating INT32_MIN gives INT32_MIN.
int32_t OpNegate(int32_t a) { return S(0u - U(a)); }
int32_t OpNot(int32_t a) { return a == 0; }
int32_t OpComplement(int32_t a) { return ~a; }
int32_t OpAdd(int32_t a, int32_t b) { return S(U(a) + U(b)); }
int32_t OpSubtract(int32_t a, int32_t b) { return S(U(a) - U(b)); }
int32_t OpMultiply(int32_t a, int32_t b) { return S(U(a) * U(b)); }

// x / 0 and x % 0 give 0; INT32_MIN / -1 wraps to INT32_MIN with remainder 0.
int32_t OpDivide(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return OpNegate(a);
  return a / b;
}

int32_t OpRemainder(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// Only the low five bits of the count are used, since a shift by 32 or more is undefined: 33
// shifts by 1, and -1 by 31.
int32_t OpShiftLeft(int32_t a, int32_t b) { return S(U(a) << (U(b) & 31)); }
// Rounds down, unlike OpDivide: -7 shifted by 1 is -4, while -7 / 2 is -3.
int32_t OpShiftRight(int32_t a, int32_t b) { return a >> (U(b) & 31); }
int32_t OpShiftRightLogical(int32_t a, int32_t b) { return S(U(a) >> (U(b) & 31)); }
int32_t OpBitMask(int32_t a, int32_t b) { return a & ~b; }

// Product in 32 bits, quotient truncated toward zero.
int32_t OpSinMul(int32_t angle, int32_t r) { return S(U(SinFixed(angle)) * U(r)) / 65536; }
int32_t OpCosMul(int32_t angle, int32_t r) { return S(U(CosFixed(angle)) * U(r)) / 65536; }

// The factor is the double just below 1/pi (bits 0x3FD45F306446F9B4).
int32_t OpAngle(int32_t x, int32_t y) {
  const double factor = std::bit_cast<double>(uint64_t{0x3FD45F306446F9B4});
  // atan2 runs from -pi to pi, so half a turn comes to about 32768 and a quarter to about 16384.
  // Because the result is truncated, a slightly different factor could move it by one.
  return TruncateDouble(std::atan2(static_cast<double>(y), static_cast<double>(x)) * 32768.0 * factor);
}

int32_t OpDistance(int32_t x, int32_t y) {
  // Doubles keep the squares from overflowing: 3 and 4 give 5. Two operands of INT32_MIN have a
  // root near 3037000500, which is out of range and so becomes INT32_MIN.
  const double dx = x;
  const double dy = y;
  return TruncateDouble(std::sqrt(dx * dx + dy * dy));
}

// The root of a negative number is taken as 0.
int32_t OpSquareRoot(int32_t n) { return n <= 0 ? 0 : TruncateDouble(std::sqrt(static_cast<double>(n))); }

RunHandler FoldHandlerOf(int row) {
  for (const FoldRow& f : kFoldRows)
    if (f.row == row) return f.handler;
  return nullptr;
}

void BindOperatorHandlers() {
  for (const FoldRow& f : kFoldRows)
    if (CommandRow(f.row).s.emitted) BindRunHandler(f.row, f.handler);
  // Kept out of kFoldRows, so FoldHandlerOf(3) is null and folding gets no handler that empties
  // the stack.
  BindRunHandler(3, StatementEnd);
}

}  // namespace emaki
