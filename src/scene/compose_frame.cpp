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

PresentKind ComposeFrame() {
  BuildDrawList();
  SortDrawList();
  const SceneHooks& hooks = SceneHooksTable();
  if (hooks.moviePollEvents && hooks.moviePollEvents()) RequestNextFrameRedraw();
  const int normal = DrawNormalLayers();
  DirtyRectList().count = 0;
  const int overlay = DrawOverlayLayers(normal);
  const int cursor = DrawCursorLayer(normal || overlay);
  ClearLayerChanged();

  const DirtyRectListRecord& dirty = DirtyRectList();
  const PresentKind kind = ChoosePresent(normal, overlay, cursor, dirty.count);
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
