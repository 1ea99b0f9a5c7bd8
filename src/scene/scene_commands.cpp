#include "scene/scene_commands.h"

#include "scene/object_commands.h"
#include "scene/object_queries.h"
#include "scene/scene_command_hooks.h"
#include "scene/screen_commands.h"
#include "scene/surface_commands.h"

namespace emaki {

SceneCommandHooks& SceneCommandHooksTable() {
  static SceneCommandHooks hooks;
  return hooks;
}

void BindSceneCommands() {
  BindObjectPlacementCommands();
  BindObjectAppearanceCommands();
  BindObjectLinkCommands();
  BindObjectQueryCommands();
  BindSurfaceCommands();
  BindScreenCommands();
}

void ResetSceneCommands() {
  ResetSurfaceCommands();
  ResetObjectQueries();
  SceneCommandHooksTable() = SceneCommandHooks{};
}

}  // namespace emaki
