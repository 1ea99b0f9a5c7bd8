// How run handlers see their operands: a cursor over the value stack entries
// that the interpreter (or the compiler, while folding constants) has just
// taken off for one command, and the pushes of results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "script/instruction.h"

namespace emaki {

inline constexpr int kValueStackSize = 256;

struct ValueStack {
  std::array<Instruction, kValueStackSize> entries{};
  int depth = 0;

  // A push onto a full stack is dropped.
  bool Push(const Instruction& v) {
    if (depth >= kValueStackSize) return false;
    entries[depth++] = v;
    return true;
  }
};

// The command being run and where its operands lie: entries[base] to
// entries[base + count - 1] of `stack`, the first pushed first. Results are
// pushed at the stack's depth, which starts at base.
struct OperandCursor {
  uint8_t next = 0;   // index of the next operand to fetch
  uint8_t count = 0;  // instruction count plus the row's extra operands
  int16_t row = 0;
  int32_t value = 0;  // the command instruction's value (its source position)
  ValueStack* stack = nullptr;
  int base = 0;
};

// Takes `count` operands for `command` off the top of the stack.
OperandCursor TakeOperands(ValueStack& stack, const Instruction& command, int count);

// Reads of the register file and the running object's local variables that
// references need; filled in by their owners at start-up. A number that names
// no register or local variable reads as missing (false, or a null text), so
// the caller's preset stays; until filled every reference is missing.
struct ReferenceReaders {
  bool (*registerInt)(int32_t n, int32_t* out) = nullptr;
  bool (*localInt)(int32_t n, int32_t* out) = nullptr;
  const char* (*registerText)(int32_t n) = nullptr;  // the text stored from register n
};
void SetReferenceReaders(const ReferenceReaders& readers);

// Each leaves the output untouched when the operands are used up or the
// operand is of a tag it does not read, so a preset output is the default.
OperandCursor* FetchInt(OperandCursor* cursor, int32_t* out);
// Copies the text and its zero into out (cut to outSize - 1 bytes).
OperandCursor* FetchString(OperandCursor* cursor, char* out, size_t outSize);
OperandCursor* FetchValue(OperandCursor* cursor, Instruction* out);

// The number a value stands for by its tag (int, float truncated, register
// or local variable, plain or float); false when it stands for none.
bool ValueNumber(const Instruction& v, int32_t* out);

OperandCursor* PushInt(OperandCursor* cursor, int32_t value);
OperandCursor* PushGlobalRef(OperandCursor* cursor, int32_t n);
OperandCursor* PushLocalRef(OperandCursor* cursor, int32_t n);

// A float truncated toward zero the way the x86 conversion does: NaN and
// values out of range give INT32_MIN.
int32_t TruncateFloatBits(int32_t bits);

}  // namespace emaki
