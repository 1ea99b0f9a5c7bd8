// Hook tables: what a lower module asks of the modules above it, as a struct
// of pointers that the module declaring it owns. Callers read it through the
// owner's const view; the shell installs each field on its own through
// SetHook, so no module can wipe the fields another installed.
#pragma once

#include <type_traits>

namespace emaki {

// The owner's table; each owner specialises it once beside its struct.
template <typename Table>
Table& HookStorage();

template <typename Table, typename Field>
void SetHook(Field Table::*field, std::type_identity_t<Field> value) {
  HookStorage<Table>().*field = value;
}

// Every field empty again (start of a test).
template <typename Table>
void ClearHooks() {
  HookStorage<Table>() = Table{};
}

}  // namespace emaki
