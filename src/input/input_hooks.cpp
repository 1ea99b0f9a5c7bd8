#include "input/input_hooks.h"

namespace emaki {

namespace {
InputHooks g_hooks;
}

void SetInputHooks(const InputHooks& hooks) { g_hooks = hooks; }

const InputHooks& GetInputHooks() { return g_hooks; }

InputWindowInfo CurrentWindowInfo() { return g_hooks.windowInfo != nullptr ? g_hooks.windowInfo() : InputWindowInfo{}; }

}  // namespace emaki
