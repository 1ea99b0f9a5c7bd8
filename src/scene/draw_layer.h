// Drawing one object: its drawing fields become one renderer call.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"
#include "script/object_table.h"

namespace emaki {

// EffectKind 1..48 name effects 0..47, entries 32..79.
inline constexpr int kEffectKindCount = 48;

// Everything one DrawLayer call hands the renderer.
struct LayerDrawPlan {
  int destSurface;  // page names resolved
  int sourceSurface;
  Rect destRect;  // before clipping: what LastDrawnRect records
  Rect destClip;
  Rect sourceRect;  // reversed on a mirrored axis
  Rect sourceClip;
  bool hasSourceClip;      // false for an empty source slot
  int32_t destWeights[4];  // B, G, R, A
  int32_t sourceWeights[4];
  int32_t colourAdd[4];
  int entry;
  int32_t param0;
  int32_t* params;  // P1..P18, null for a plain draw
};

// Whether the object is drawn through the scaled entries: any scale other
// than exactly 1.0.
bool ObjectIsScaled(const ObjectRecord& object);

// The object's source rectangle and where it lands on its destination, as
// the drawing computes them: exact integers unscaled, single-precision
// products truncated toward zero otherwise. A mirrored axis reads its
// source range backwards. The hit test uses the same rectangle, so every
// drawn column and row answers the mouse.
void LayerRects(const ObjectRecord& object, Rect& sourceRect, Rect& destRect);

// Fills the plan; false when the object draws nothing (hidden, alpha 0,
// additive or subtractive at alpha 0 or below, an empty destination, or an
// effect, clip or surface number outside its table).
// `objectIndex` names the object in what it says about it (-1: nothing said).
bool PlanLayerDraw(int destSurface, const ObjectRecord& object, const Rect* clip, LayerDrawPlan& plan,
                   int objectIndex = -1);

// Draws object `objectIndex` onto the destination; `clip` (may be null)
// replaces the destination's bounds as the clip.
void DrawLayer(int destSurface, int objectIndex, const Rect* clip);

// Destination rectangle of the last object actually drawn, before clipping.
Rect& LastDrawnRect();

void ResetDrawLayer();

}  // namespace emaki
