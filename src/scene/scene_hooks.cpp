#include "scene/scene_hooks.h"

namespace emaki {

SceneHooks& SceneHooksTable() {
  static SceneHooks hooks;
  return hooks;
}

void ResetSceneHooks() { SceneHooksTable() = SceneHooks{}; }

}  // namespace emaki
