#include "scene/compose_frame.h"

#include "display/display.h"
#include "scene/clip_table.h"
#include "scene/cursor_layer.h"
#include "scene/draw_layer.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "scene/scene_hooks.h"
#include "script/object_table.h"

namespace emaki {
namespace {

// The frame step keeps drawing on page 0 (1001).
constexpr int kBackPageIndex = 0;

int g_drawListPasses = 0;

// Whether the draw list's passes would draw nothing: no redraw asked and no
// object they list marked changed. A save-under layer follows its parent at
// every pass, so a page with one is always composed.
bool ListedLayersUnchanged() {
  if (NoDrawFlag() != 0 || FullRedrawRequest() != 0) return false;
  const bool overlaysOn = OverlayOffFlag() == 0;
  for (int index = 0; index < kDrawListCapacity; ++index) {
    const ObjectRecord* object = GetObject(index);
    if (!object) continue;
    const int32_t kind = (*object)[kLayerKind];
    if (kind == kSaveUnderLayer && overlaysOn) return false;
    if ((kind == kNormalLayer || kind == kOverlayLayer) && (*object)[kChanged]) return false;
  }
  return true;
}

// The list built, sorted and drawn; `pollMovies` when the movies were not
// asked yet this frame.
ComposedLayers DrawListedFrame(bool pollMovies) {
  ++g_drawListPasses;
  BuildDrawList();
  SortDrawList();
  const SceneHooks& hooks = SceneHooksTable();
  if (pollMovies && hooks.moviePollEvents && hooks.moviePollEvents()) RequestNextFrameRedraw();
  ComposedLayers drawn;
  drawn.normal = DrawNormalLayers();
  DirtyRectList().count = 0;
  drawn.overlay = DrawOverlayLayers(drawn.normal);
  drawn.cursor = DrawCursorLayer(drawn.normal || drawn.overlay);
  ClearLayerChanged();
  return drawn;
}

}  // namespace

PresentKind ChoosePresent(int normal, int overlay, int cursor, int dirtyCount) {
  if (normal) return PresentKind::kWholePage;
  if (overlay || cursor) return dirtyCount > 0 ? PresentKind::kDirtyRects : PresentKind::kWholePage;
  return PresentKind::kNothing;
}

ComposedLayers DrawFrameLayers() {
  if (!ListedLayersUnchanged()) return DrawListedFrame(true);
  // A movie's new picture is drawn at once, with the whole page.
  const SceneHooks& hooks = SceneHooksTable();
  if (hooks.moviePollEvents && hooks.moviePollEvents()) {
    RequestNextFrameRedraw();
    return DrawListedFrame(false);
  }
  // The page stands as the last frame left it; a cursor or a waiting mark
  // may still move or animate over it.
  ComposedLayers drawn;
  DirtyRectList().count = 0;
  drawn.cursor = DrawCursorLayer(0);
  return drawn;
}

PresentKind ComposeFrame() {
  const ComposedLayers drawn = DrawFrameLayers();
  const DirtyRectListRecord& dirty = DirtyRectList();
  const PresentKind kind = ChoosePresent(drawn.normal, drawn.overlay, drawn.cursor, dirty.count);
  if (kind == PresentKind::kWholePage) PresentFrame(kBackPageIndex, nullptr, 0);
  if (kind == PresentKind::kDirtyRects) PresentFrame(kBackPageIndex, dirty.rects.data(), dirty.count);
  FramePresentedFlag() = 1;
  EndFrameRedrawRequest();
  return kind;
}

int DrawListPasses() { return g_drawListPasses; }

void ResetScene() {
  ResetFrameWords();
  ResetClipTable();
  ResetDrawLayer();
  ResetDrawList();
  ResetCursorLayer();
  ClearHooks<SceneHooks>();
}

}  // namespace emaki
