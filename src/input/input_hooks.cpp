/*
 * Holds the one hook table, writable through HookStorage and read-only through InputHooksTable.
 */
#include "input/input_hooks.h"

namespace emaki {

namespace {
InputHooks g_hooks;
}

template <>
InputHooks& HookStorage<InputHooks>() {
  return g_hooks;
}

const InputHooks& InputHooksTable() { return g_hooks; }

// With no hook set, answers windowed, origin 0,0, desktop 800x600.
InputWindowInfo CurrentWindowInfo() { return g_hooks.windowInfo != nullptr ? g_hooks.windowInfo() : InputWindowInfo{}; }

}  // namespace emaki
