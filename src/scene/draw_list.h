// The draw list of one frame and the normal and overlay passes over it.
#pragma once

#include <array>
#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

inline constexpr int kDrawListCapacity = 1500;  // objects 0..1499
inline constexpr int kDirtyRectCapacity = 16;

enum LayerKindValue : int32_t {
  kNormalLayer = 0,
  kOverlayLayer = 2,
  kSaveUnderLayer = 3,
};

struct DrawListRecord {
  std::array<int16_t, kDrawListCapacity> objects;
  int32_t count;
  int32_t overlayCount;    // kind 2 and 3 entries
  uint32_t changedGroups;  // GroupMaskA of every changed object
};

struct DirtyRectListRecord {
  std::array<Rect, kDirtyRectCapacity> rects;
  int32_t count;
};

DrawListRecord& DrawList();
DirtyRectListRecord& DirtyRectList();
// Dropped once the list holds 16.
void AppendDirtyRect(const Rect& rect);

void BuildDrawList();
// Ascending DrawPriority, ties by the lower object index.
void SortDrawList();
// Draws the listed objects whose kind bit is in the mask (and kind 2 while
// the overlays are off) onto their targets, in list order.
void DrawListedLayers(uint32_t kindMask);
// 1 when the list held a normal entry (and drew them), else 0.
int DrawNormalLayers();
// Restores the save-under layers, recaptures under moved parents and draws
// the overlays; nonzero when it drew anything or was forced.
int DrawOverlayLayers(int force);
// Changed 0 on every listed object but the save-under layers.
void ClearLayerChanged();

void ResetDrawList();

}  // namespace emaki
