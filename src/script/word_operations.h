// The operation codes that many commands share on a stored 32-bit word:
// 0 set, 1 or, 2 and-not, 3 and, 4 xor, 16 add, 17 subtract, 18 and 34
// multiply, 19 divide, 20 remainder, 35 divide. Arithmetic wraps in 32
// bits. A divisor of 0 leaves the word; the one quotient that does not fit
// (INT32_MIN / -1) wraps to INT32_MIN and its remainder is 0.
//
// Its own small target: the renderer's effect parameters, below the script
// engine, use the same codes.
#pragma once

#include <cstdint>

namespace emaki {

// How code 35 divides: unsigned for most commands, signed for the effect
// parameters of CExtPrm.
enum class Code35Division { kUnsigned, kSigned };

bool IsWordOperation(int32_t op);

// Applies op to *word; false (the word unchanged) for a code that is no
// operation, which the callers read as "store the word into a register".
bool ApplyWordOperation(int32_t op, int32_t* word, int32_t value, Code35Division code35 = Code35Division::kUnsigned);

}  // namespace emaki
