// The run-time expression rows: assignment, the input functions and the
// random functions (the pure operators live in operators.h).
#pragma once

#include <cstdint>

#include "platform/hook_table.h"

namespace emaki {

// Input state the functions read; installed by the shell at start-up,
// everything reads 0 until then.
struct ScriptInputReaders {
  int32_t (*cursorX)() = nullptr;  // CursorPos, client pixels
  int32_t (*cursorY)() = nullptr;
  uint8_t (*keyState)(int code) = nullptr;  // KeyStateArray byte
  uint32_t (*heldButtons)() = nullptr;      // ButtonMasks held mask
};
template <>
ScriptInputReaders& HookStorage<ScriptInputReaders>();

void BindExpressionHandlers();

}  // namespace emaki
