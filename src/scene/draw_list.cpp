/*
 * Picks the objects a frame must redraw, orders them and draws them in passes. BuildDrawList
 * collects object indices, SortDrawList orders them by priority, and the normal and overlay passes
 * walk that shared list through DrawLayer. ClearLayerChanged must come last, because the steps
 * before it choose their work by the changed marks. The overlay pass also records dirty
 * rectangles, and keeps the page beneath save-under layers so that it can be put back.
 */
#include "scene/draw_list.h"

#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "scene/draw_layer.h"
#include "scene/frame_words.h"
#include "scene/scene_hooks.h"
#include "script/object_table.h"

namespace emaki {
namespace {

struct DrawListState {
  DrawListRecord list{};
  DirtyRectListRecord dirty{};
};

DrawListState& State() {
  static DrawListState state;
  return state;
}

bool NoDraw() { return NoDrawFlag() != 0; }

// Kind 2 joins the normal layer while the overlays are off.
bool DrawsWithNormalLayer(int32_t kind) {
  return kind == kNormalLayer || (kind == kOverlayLayer && OverlayOffFlag() != 0);
}

bool SortsBefore(const ObjectRecord& a, int aIndex, const ObjectRecord& b, int bIndex) {
  if (a[kDrawPriority] != b[kDrawPriority]) return a[kDrawPriority] < b[kDrawPriority];
  // Equal priorities fall back to the object index, since the gapped sort below would not keep
  // their order by itself. The lower index is drawn first and ends up beneath.
  return aIndex < bIndex;
}

bool SortsBefore(int a, int b) {
  const ObjectRecord* first = GetObject(a);
  const ObjectRecord* second = GetObject(b);
  if (!first || !second) return a < b;
  return SortsBefore(*first, a, *second, b);
}

void DrawOntoTarget(int index) {
  if (const ObjectRecord* object = GetObject(index)) DrawLayer((*object)[kTargetSurface], index, nullptr);
}

// The save-under layer takes the screen beneath its place into its own
// source rectangle: for one draw it becomes a copy from the screen page.
void CaptureUnderLayer(int index, ObjectRecord& layer) {
  // DrawLayer reads the record by index, so the record itself is rewritten for one draw and then
  // restored; `layer` must be the record at `index`. A 64 by 64 layer at position (300, 200) with
  // origin 0 and source corner (0, 0) copies page area (300, 200)-(364, 264) to (0, 0)-(64, 64) of
  // its own surface.
  const ObjectRecord saved = layer;
  layer[kSourceSurface] = kDrawPageSlot;
  // Kept inside 32 bits: a layer at the end of the range copies from off the page.
  layer[kSrcRectX] =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{saved[kPosX]} - saved[kOriginX], INT32_MIN, INT32_MAX));
  layer[kSrcRectY] =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{saved[kPosY]} - saved[kOriginY], INT32_MIN, INT32_MAX));
  layer[kOriginX] = 0;
  layer[kOriginY] = 0;
  layer[kPosX] = saved[kSrcRectX];
  layer[kPosY] = saved[kSrcRectY];
  // Scale 1.0 selects the exact integer rectangles, and the full alpha and visible flag set below
  // get past the plan's early refusals even if the layer itself is hidden or faded.
  layer.SetFloat(kScaleX, 1.0f);
  layer.SetFloat(kScaleY, 1.0f);
  layer[kAlpha] = 255;
  layer[kBlendMode] = 0;
  layer[kToneLevel] = 255;
  layer[kToneColour] = 0;
  layer[kColourKey] = static_cast<int32_t>(kNoColourKey);
  layer[kVisible] = 1;
  layer[kChanged] = 1;
  DrawLayer(saved[kSourceSurface], index, nullptr);
  layer = saved;
}

}  // namespace

DrawListRecord& DrawList() { return State().list; }
DirtyRectListRecord& DirtyRectList() { return State().dirty; }

void AppendDirtyRect(const Rect& rect) {
  DirtyRectListRecord& dirty = State().dirty;
  // A full list stays at its capacity and takes no further rectangles.
  if (dirty.count < 0 || dirty.count >= kDirtyRectCapacity) return;
  dirty.rects[dirty.count++] = rect;
}

void BuildDrawList() {
  DrawListRecord& list = State().list;
  list.count = 0;
  list.overlayCount = 0;
  list.changedGroups = 0;
  if (NoDraw()) return;
  const bool fullRedraw = FullRedrawRequest() != 0;
  // The groups need a loop of their own, because a changed object can pull in one with a lower
  // index. If object 900 is changed with bit 2 in kGroupMaskA, an unchanged object 5 with bit 2 in
  // kGroupMaskB is listed as well. Objects pulled in this way add no groups of their own.
  for (int index = 0; index < kDrawListCapacity; ++index) {
    const ObjectRecord* object = GetObject(index);
    if (object && DrawsWithNormalLayer((*object)[kLayerKind]) && ((*object)[kChanged] || fullRedraw)) {
      list.changedGroups |= static_cast<uint32_t>((*object)[kGroupMaskA]);
    }
  }
  const bool overlaysOn = OverlayOffFlag() == 0;
  for (int index = 0; index < kDrawListCapacity; ++index) {
    const ObjectRecord* object = GetObject(index);
    if (!object) continue;
    const int32_t kind = (*object)[kLayerKind];
    // Overlays and save-under layers are listed whether changed or not; the overlay pass decides
    // what to draw. With overlays off, save-under layers are not listed at all.
    if (overlaysOn && (kind == kOverlayLayer || kind == kSaveUnderLayer)) {
      list.objects[list.count++] = static_cast<int16_t>(index);
      ++list.overlayCount;
    } else if (DrawsWithNormalLayer(kind)) {
      const bool inChangedGroup = (static_cast<uint32_t>((*object)[kGroupMaskB]) & list.changedGroups) != 0;
      if (fullRedraw || (*object)[kChanged] || inChangedGroup) list.objects[list.count++] = static_cast<int16_t>(index);
    }
  }
}

void SortDrawList() {
  if (NoDraw()) return;
  DrawListRecord& list = State().list;
  const int count = list.count;
  int gap = 1;
  // Gaps run 1, 4, 13, 40 and so on. For 30 entries the gap grows to 13, the first not below 10,
  // then falls to 4 and 1. Fewer than 6 entries get a plain insertion sort.
  if (count / 3 > 1) {
    while (gap < count / 3) gap = 3 * gap + 1;
  }
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < count; ++i) {
      const int16_t moving = list.objects[i];
      int j = i;
      while (j >= gap && SortsBefore(moving, list.objects[j - gap])) {
        list.objects[j] = list.objects[j - gap];
        j -= gap;
      }
      list.objects[j] = moving;
    }
  }
}

void DrawListedLayers(uint32_t kindMask) {
  const DrawListRecord& list = State().list;
  for (int i = 0; i < list.count; ++i) {
    const int index = list.objects[i];
    const ObjectRecord* object = GetObject(index);
    if (!object) continue;
    const int32_t kind = (*object)[kLayerKind];
    // The range test comes before the shift, which is undefined for a negative count or one of 32
    // and more.
    const bool inMask = kind >= 0 && kind < 32 && (kindMask & (1u << kind)) != 0;
    if (inMask || (kind == kOverlayLayer && OverlayOffFlag() != 0)) DrawOntoTarget(index);
  }
}

int DrawNormalLayers() {
  if (NoDraw()) return 0;
  const DrawListRecord& list = State().list;
  if (list.count - list.overlayCount <= 0) return 0;
  DrawListedLayers(1u << kNormalLayer);
  // This reports that the list held normal entries, not that pixels changed: a hidden object that
  // was marked still counts.
  return 1;
}

int DrawOverlayLayers(int force) {
  if (NoDraw() || OverlayOffFlag() != 0) return 0;
  if (FullRedrawRequest() != 0) force = 1;
  const DrawListRecord& list = State().list;
  bool redrawAll = force != 0;
  // The kept pixels go back only onto a page that was not drawn anew; on a fresh page they would
  // be stale. This must precede the next loop, which moves each layer to its parent's new place.
  if (!force) {
    for (int i = 0; i < list.count; ++i) {
      const ObjectRecord* object = GetObject(list.objects[i]);
      if (object && (*object)[kLayerKind] == kOverlayLayer && (*object)[kChanged]) redrawAll = true;
    }
    // Drawing a save-under layer puts back the pixels it keeps.
    for (int i = 0; i < list.count; ++i) {
      const int index = list.objects[i];
      const ObjectRecord* object = GetObject(index);
      if (!object || (*object)[kLayerKind] != kSaveUnderLayer) continue;
      const int32_t unchanged = (*object)[kChanged] == 0 ? 1 : 0;
      // For a shown layer (kVisible 1) this is 0 ^ 1 = 1 when it is marked and 1 ^ 1 = 0 when it
      // is not.
      if (redrawAll || (unchanged ^ (*object)[kVisible]) != 0) {
        DrawOntoTarget(index);
        AppendDirtyRect(LastDrawnRect());
        redrawAll = true;
      }
    }
  }
  for (int i = 0; i < list.count; ++i) {
    const int index = list.objects[i];
    ObjectRecord* layer = GetObject(index);
    if (!layer || (*layer)[kLayerKind] != kSaveUnderLayer) continue;
    const ObjectRecord* parent = GetObject((*layer)[kLayerParent]);
    // kChanged below is worked out from the layer's own kVisible before the parent's value
    // replaces it. A layer that was hidden until now therefore counts as changed, and its
    // background is captured when the parent appears.
    if (!parent) continue;
    (*layer)[kPosX] = (*parent)[kPosX];
    (*layer)[kPosY] = (*parent)[kPosY];
    (*layer)[kChanged] = ((*layer)[kVisible] == 0 || (*parent)[kChanged] != 0) ? 1 : 0;
    (*layer)[kVisible] = (*parent)[kVisible];
    // Captures finish before the loop below draws any overlay, so the kept pixels include none
    // drawn in this pass.
    if ((*parent)[kVisible] && ((*layer)[kChanged] || FullRedrawRequest() || force)) CaptureUnderLayer(index, *layer);
  }
  for (int i = 0; i < list.count; ++i) {
    const int index = list.objects[i];
    const ObjectRecord* object = GetObject(index);
    if (!object || (*object)[kLayerKind] != kOverlayLayer || !(*object)[kVisible]) continue;
    if ((*object)[kChanged] || redrawAll) {
      DrawOntoTarget(index);
      // The rectangle is taken right after the draw because the next one overwrites it.
      AppendDirtyRect(LastDrawnRect());
      redrawAll = true;
    }
  }
  // A forced pass returns 1 even with nothing listed; ChoosePresent then presents the whole page
  // if no dirty rectangle was added.
  return redrawAll ? 1 : 0;
}

void ClearLayerChanged() {
  // While drawing is off the marks stay, so changes made meanwhile are still drawn later.
  if (NoDraw()) return;
  const DrawListRecord& list = State().list;
  for (int i = 0; i < list.count; ++i) {
    ObjectRecord* object = GetObject(list.objects[i]);
    // A save-under layer keeps its mark because the next unforced overlay pass reads it before
    // working it out again.
    if (object && (*object)[kLayerKind] != kSaveUnderLayer) (*object)[kChanged] = 0;
  }
}

void ResetDrawList() { State() = DrawListState{}; }

}  // namespace emaki
