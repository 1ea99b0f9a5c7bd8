/*
 * Takes a command's operands off the value stack, reads them by tag and pushes results.
 * TakeOperands lowers the depth at once but leaves the entries in place, so pushes overwrite the
 * operands from the first one on; a handler must fetch what it needs before pushing. Register and
 * local references go through g_readers, which SetReferenceReaders fills.
 */
#include "script/operand_cursor.h"

#include "platform/text_encoding.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace emaki {
namespace {

ReferenceReaders g_readers;

bool ReadRegister(int32_t n, int32_t* out) { return g_readers.registerInt && g_readers.registerInt(n, out); }
bool ReadLocal(int32_t n, int32_t* out) { return g_readers.localInt && g_readers.localInt(n, out); }

bool TruncatedFloat(bool found, int32_t* out) {
  if (found) *out = TruncateFloatBits(*out);
  return found;
}

const Instruction* NextOperand(OperandCursor* cursor) {
  if (cursor->next >= cursor->count) return nullptr;
  const Instruction* v = &cursor->stack->entries[cursor->base + cursor->next];
  ++cursor->next;
  return v;
}

// The number that the numeric tags stand for; false for the others.
bool NumberOf(const Instruction& v, int32_t* out) {
  // The cast keeps the low 16 bits, so a negative, sign-extended index still matches tags from
  // 0x8000 up.
  switch (static_cast<uint16_t>(v.index)) {
    case 0x8000: *out = v.value; return true;
    case 0x8001: *out = TruncateFloatBits(v.value); return true;
    case 0x8010: return ReadRegister(v.value, out);
    case 0x8011: return TruncatedFloat(ReadRegister(v.value, out), out);
    case 0x8110: return ReadLocal(v.value, out);
    case 0x8111: return TruncatedFloat(ReadLocal(v.value, out), out);
    default: return false;
  }
}

}  // namespace

bool ValueNumber(const Instruction& v, int32_t* out) { return NumberOf(v, out); }

int32_t TruncateFloatBits(int32_t bits) {
  const float f = std::bit_cast<float>(bits);
  // Floats just below -2147483648 lie 256 apart, so -2147483904 is the first one too low. The
  // negated test also catches NaN, which fails both comparisons; casting such values would be
  // undefined.
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

OperandCursor TakeOperands(ValueStack& stack, const Instruction& command, int count) {
  if (count > stack.depth) count = stack.depth;
  if (count < 0) count = 0;
  OperandCursor cursor;
  cursor.count = static_cast<uint8_t>(count > 255 ? 255 : count);
  cursor.row = command.index;
  cursor.value = command.value;
  cursor.stack = &stack;
  // With depth 7 and count 3, base is 4: entries 4 to 6 are the operands and the first result
  // lands in entry 4.
  cursor.base = stack.depth - count;
  stack.depth = cursor.base;
  return cursor;
}

void SetReferenceReaders(const ReferenceReaders& readers) { g_readers = readers; }

OperandCursor* FetchInt(OperandCursor* cursor, int32_t* out) {
  const Instruction* v = NextOperand(cursor);
  int32_t n = 0;
  if (v && NumberOf(*v, &n)) *out = n;
  return cursor;
}

OperandCursor* FetchString(OperandCursor* cursor, char* out, size_t outSize) {
  const Instruction* v = NextOperand(cursor);
  // The operand is used up even when outSize is 0, where outSize - 1 would wrap to a huge limit.
  if (!v || outSize == 0) return cursor;
  const char* text = nullptr;
  int32_t n = 0;
  if (v->index == kTagString) {
    text = v->text ? v->text : "";
  } else if (NumberOf(*v, &n) && g_readers.registerText) {
    // A reference is resolved to its value first: for register 5 holding 20, the text asked for is
    // that of register 20, not 5.
    text = g_readers.registerText(n);
  }
  if (!text) return cursor;
  const size_t length = platform::Cp932CutLength(text, outSize - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return cursor;
}

OperandCursor* FetchValue(OperandCursor* cursor, Instruction* out) {
  const Instruction* v = NextOperand(cursor);
  if (v) *out = *v;
  return cursor;
}

OperandCursor* PushInt(OperandCursor* cursor, int32_t value) {
  cursor->stack->Push(Instruction{0, 0, kTagInt, value, nullptr});
  return cursor;
}

OperandCursor* PushGlobalRef(OperandCursor* cursor, int32_t n) {
  cursor->stack->Push(Instruction{0, 0, kTagRegister, n, nullptr});
  return cursor;
}

OperandCursor* PushLocalRef(OperandCursor* cursor, int32_t n) {
  cursor->stack->Push(Instruction{0, 0, kTagLocal, n, nullptr});
  return cursor;
}

}  // namespace emaki
