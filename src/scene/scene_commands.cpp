/*
 * Gathers the scene's command groups behind one bind call and the resets of their state behind
 * another, and forwards single-object draws to DrawLayer.
 */
#include "scene/scene_commands.h"

#include "effects/effect_data_commands.h"
#include "effects/effect_slots.h"
#include "scene/draw_layer.h"
#include "scene/image_filters.h"
#include "scene/object_commands.h"
#include "scene/object_queries.h"
#include "scene/screen_commands.h"
#include "scene/surface_commands.h"
#include "text/text_box.h"

namespace emaki {

void BindSceneCommands() {
  BindObjectPlacementCommands();
  BindObjectAppearanceCommands();
  BindObjectLinkCommands();
  BindObjectQueryCommands();
  BindSurfaceCommands();
  BindScreenCommands();
  BindImageFilterCommands();
  BindEffectDataCommands();
}

// Makes the same DrawLayer call as the Write command, but without its check that the object
// exists.
void DrawObjectOntoSurface(int destSurface, int objectIndex) { DrawLayer(destSurface, objectIndex, nullptr); }

void ResetSceneCommands() {
  ResetSurfaceCommands();
  ResetObjectQueries();
  ResetEffectSlots();
}

}  // namespace emaki
