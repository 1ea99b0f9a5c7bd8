/*
 * Keeps one hook table, writable through HookStorage and read-only through SceneHooksTable.
 */
#include "scene/scene_hooks.h"

namespace emaki {

template <>
SceneHooks& HookStorage<SceneHooks>() {
  static SceneHooks hooks;
  return hooks;
}

const SceneHooks& SceneHooksTable() { return HookStorage<SceneHooks>(); }

}  // namespace emaki
