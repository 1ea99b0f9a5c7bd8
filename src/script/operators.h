// Operators and pure expression functions: signed 32-bit arithmetic that
// gives the same result at compile time (constant folding) and at run time.
// Division by zero and INT32_MIN / -1 are defined here (see operators.cpp)
// so neither compiling nor running a script can trap.
#pragma once

#include <cstdint>

#include "script/command_table.h"

namespace emaki {

int32_t OpNegate(int32_t a);
int32_t OpNot(int32_t a);         // !
int32_t OpComplement(int32_t a);  // ~
int32_t OpAdd(int32_t a, int32_t b);
int32_t OpSubtract(int32_t a, int32_t b);
int32_t OpMultiply(int32_t a, int32_t b);
int32_t OpDivide(int32_t a, int32_t b);
int32_t OpRemainder(int32_t a, int32_t b);
int32_t OpShiftLeft(int32_t a, int32_t b);
int32_t OpShiftRight(int32_t a, int32_t b);         // sign bits enter
int32_t OpShiftRightLogical(int32_t a, int32_t b);  // zeros enter
int32_t OpBitMask(int32_t a, int32_t b);            // a and not b
int32_t OpSinMul(int32_t angle, int32_t r);
int32_t OpCosMul(int32_t angle, int32_t r);
int32_t OpAngle(int32_t x, int32_t y);
int32_t OpDistance(int32_t x, int32_t y);
int32_t OpSquareRoot(int32_t n);

// The run handler of a row of evaluation class 0 (and of `(`), which the
// compiler runs to fold constants; nullptr for any other row. Fixed, so
// compiled output never depends on what other modules bound.
RunHandler FoldHandlerOf(int row);

// Binds the operator rows (and `;`) into the command table.
void BindOperatorHandlers();

}  // namespace emaki
