/*
 * Run handlers for assignment, mouse and button input, random numbers and a cursor hit test. Each
 * takes its operands from the cursor in order and pushes one integer as the result. Input comes
 * through the shared g_input table, which HookStorage hands out by reference for filling; each
 * reader is tested separately, so an unset one reads as 0.
 */
#include "script/expression_functions.h"

#include <bit>

#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"

namespace emaki {
namespace {

ScriptInputReaders g_input;

inline constexpr int kLeftMouseCode = 272;
inline constexpr int kRightMouseCode = 273;

int32_t CursorX() { return g_input.cursorX ? g_input.cursorX() : 0; }
int32_t CursorY() { return g_input.cursorY ? g_input.cursorY() : 0; }
int32_t KeyState(int code) { return g_input.keyState ? g_input.keyState(code) : 0; }

// Register numbers outside the file and local numbers outside 0 to 63 store
// nothing; the value is pushed either way, so chains like @1 = @2 = 5 work.
void Assign(OperandCursor* cursor) {
  Instruction target{};
  // Fetched as a whole instruction, because its tag and number say where to store.
  FetchValue(cursor, &target);
  const int32_t value = FetchIntOr(cursor, 0);
  // The float's bit pattern travels in an integer word: 1 becomes 0x3F800000.
  const int32_t asFloat = std::bit_cast<int32_t>(static_cast<float>(value));
  const int32_t n = target.value;
  int32_t* locals = LocalVariables(ScriptRun().objectIndex);
  const bool localOk = locals && n >= 0 && n < kLocalVariableCount;
  // The tag is negative as int16_t and would match none of these cases without the cast. Text
  // references reach the default and store nothing.
  switch (static_cast<uint16_t>(target.index)) {
    case 0x8010: SetRegister(n, value); break;
    case 0x8011: SetRegister(n, asFloat); break;
    case 0x8110:
      if (localOk) locals[n] = value;
      break;
    case 0x8111:
      if (localOk) locals[n] = asFloat;
      break;
    default: break;
  }
  // The integer is pushed even when the target holds a float.
  PushInt(cursor, value);
}

void MouseX(OperandCursor* cursor) { PushInt(cursor, CursorX()); }
void MouseY(OperandCursor* cursor) { PushInt(cursor, CursorY()); }
// The reader's byte is pushed as it is, not reduced to 0 or 1.
void MouseBL(OperandCursor* cursor) { PushInt(cursor, KeyState(kLeftMouseCode)); }
void MouseBR(OperandCursor* cursor) { PushInt(cursor, KeyState(kRightMouseCode)); }

void RandomFunction(OperandCursor* cursor) {
  PushInt(cursor, static_cast<int32_t>(Random(static_cast<uint32_t>(FetchIntOr(cursor, 0)))));
}

void Random2Function(OperandCursor* cursor) {
  PushInt(cursor, static_cast<int32_t>(Random2(static_cast<uint32_t>(FetchIntOr(cursor, 0)))));
}

// The right and bottom edges are outside: x = 10 with w = 5 covers 10 to 14, and a width or height
// of 0 or less never hits. The 64-bit sums keep a box near the integer limit from wrapping.
void AinBox(OperandCursor* cursor) {
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  const int32_t w = FetchIntOr(cursor, 0);
  const int32_t h = FetchIntOr(cursor, 0);
  const int64_t cx = CursorX();
  const int64_t cy = CursorY();
  PushInt(cursor, x <= cx && cx < int64_t{x} + w && y <= cy && cy < int64_t{y} + h ? 1 : 0);
}

// No operation of this system sets the file flag.
void FileFlag(OperandCursor* cursor) { PushInt(cursor, 0); }

void PadAll(OperandCursor* cursor) {
  PushInt(cursor, g_input.heldButtons ? static_cast<int32_t>(g_input.heldButtons()) : 0);
}

}  // namespace

template <>
ScriptInputReaders& HookStorage<ScriptInputReaders>() {
  return g_input;
}

void BindExpressionHandlers() {
  BindRunHandler(34, Assign);
  BindRunHandler(35, MouseX);
  BindRunHandler(36, MouseY);
  BindRunHandler(37, MouseBL);
  BindRunHandler(38, MouseBR);
  BindRunHandler(39, RandomFunction);
  BindRunHandler(40, Random2Function);
  BindRunHandler(41, AinBox);
  BindRunHandler(42, FileFlag);
  BindRunHandler(43, PadAll);
}

}  // namespace emaki
