// What the display and the picture loads need from modules above them. The
// shell installs these at start-up; until then each does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/hook_table.h"

namespace emaki {

struct DisplayHooks {
  // The camera's SetViewSize and ApplyCamera with its current values, after
  // the display was made again.
  void (*reapplyCamera)() = nullptr;
  // The file registry's id word for a resolved picture name; 0 when the file
  // is not registered (no hook: nothing is registered).
  int32_t (*fileIdOf)(std::string_view resolvedName) = nullptr;
  // The services' IGblPageMode word: a picture load keeps its value across
  // whatever it calls.
  int32_t* pageMode = nullptr;
};

template <>
DisplayHooks& HookStorage<DisplayHooks>();
const DisplayHooks& DisplayHooksTable();

}  // namespace emaki
