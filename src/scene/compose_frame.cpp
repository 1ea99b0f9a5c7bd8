#include "scene/compose_frame.h"

#include "display/display.h"
#include "scene/clip_table.h"
#include "scene/cursor_layer.h"
#include "scene/draw_layer.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "scene/scene_hooks.h"

namespace emaki {
namespace {

// The frame step keeps drawing on page 0 (1001).
constexpr int kBackPageIndex = 0;

}  // namespace

PresentKind ChoosePresent(int normal, int overlay, int cursor, int dirtyCount) {
  if (normal) return PresentKind::kWholePage;
  if (overlay || cursor) return dirtyCount > 0 ? PresentKind::kDirtyRects : PresentKind::kWholePage;
  return PresentKind::kNothing;
}

ComposedLayers DrawFrameLayers() {
  BuildDrawList();
  SortDrawList();
  const SceneHooks& hooks = SceneHooksTable();
  if (hooks.moviePollEvents && hooks.moviePollEvents()) RequestNextFrameRedraw();
  ComposedLayers drawn;
  drawn.normal = DrawNormalLayers();
  DirtyRectList().count = 0;
  drawn.overlay = DrawOverlayLayers(drawn.normal);
  drawn.cursor = DrawCursorLayer(drawn.normal || drawn.overlay);
  ClearLayerChanged();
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

void ResetScene() {
  ResetFrameWords();
  ResetClipTable();
  ResetDrawLayer();
  ResetDrawList();
  ResetCursorLayer();
  ClearHooks<SceneHooks>();
}

}  // namespace emaki
