/*
 * Turns one object record into a single renderer call. PlanLayerDraw decides whether the object
 * draws at all and works out its surfaces, rectangles, clip, channel weights, added colour and
 * render entry; DrawLayer then hands that plan to the renderer. LayerRects supplies the geometry,
 * with computed edges saturated to 32 bits. Two things outlive a call: the last drawn rectangle,
 * which callers must read before the next draw replaces it, and the draw object the renderer is
 * pointed at.
 */
#include "scene/draw_layer.h"

#include <algorithm>
#include <cmath>

#include "render/effect_param_slots.h"
#include "render/render_table.h"
#include "scene/clip_table.h"
#include "scene/scene_hooks.h"

namespace emaki {
namespace {

struct DrawLayerState {
  Rect lastDrawn{};
  DrawObject drawObject{};
};

DrawLayerState& State() {
  static DrawLayerState state;
  return state;
}

// An effect whose object has no parameter block reads eighteen zeros.
int32_t g_zeroParams[kEffectParamCount - 1] = {};

// Single-precision product truncated toward zero, kept inside 32 bits.
int32_t TruncProduct(int64_t value, float scale) {
  const float product = static_cast<float>(value) * scale;
  if (std::isnan(product)) return 0;
  // The bounds are tested before the cast because converting an out-of-range float to an integer
  // is undefined; 2147483520 is the largest float below 2^31. Truncation goes toward zero on both
  // sides: 5 * 0.5 gives 2 and -5 * 0.5 gives -2.
  if (product >= 2147483520.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(product);
}

// Edges are summed in 64 bits and kept inside 32: an object placed at the
// end of the range lies off every surface instead of wrapping onto one.
int32_t Edge(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

struct Span {
  int32_t sourceFrom, sourceTo, destFrom, destTo;
};

// Maps one axis to a source and a destination range. With pos 100, origin 10, start 0 and extent
// 40, scale 0.5 gives source 0..40 and destination 95..115. Scale -1 gives left = -30 + 100 - 1 =
// 69, so source 39 down to -1 lands on 69..109: only the source runs backwards. A NaN scale fails
// the comparison, takes the mirrored branch with zero products and yields an empty destination.
Span ScaledSpan(int32_t pos, int32_t origin, int32_t start, int32_t extent, float scale) {
  if (scale >= 0.0f) {
    const int32_t left = Edge(int64_t{pos} - TruncProduct(origin, scale));
    return {start, Edge(int64_t{start} + extent), left, Edge(int64_t{left} + TruncProduct(extent, scale))};
  }
  // Mirrored: the source range runs from its last pixel back past its first.
  const int32_t left = Edge(int64_t{TruncProduct(int64_t{extent} - origin, scale)} + pos - 1);
  return {Edge(int64_t{start} + extent - 1), Edge(int64_t{start} - 1), left,
          Edge(int64_t{left} - TruncProduct(extent, scale))};
}

void SetLanes(int32_t (&lanes)[4], int32_t b, int32_t g, int32_t r, int32_t a) {
  lanes[0] = b;
  lanes[1] = g;
  lanes[2] = r;
  lanes[3] = a;
}

bool SurfaceNumberInTable(int slot) { return slot >= 0 && slot < kSurfaceSlotCount; }

}  // namespace

bool ObjectIsScaled(const ObjectRecord& object) {
  return !(object.Float(kScaleX) == 1.0f && object.Float(kScaleY) == 1.0f);
}

void LayerRects(const ObjectRecord& object, Rect& sourceRect, Rect& destRect) {
  const int32_t x = object[kSrcRectX], y = object[kSrcRectY];
  const int32_t width = object[kSrcRectWidth], height = object[kSrcRectHeight];
  if (!ObjectIsScaled(object)) {
    const int32_t left = Edge(int64_t{object[kPosX]} - object[kOriginX]);
    const int32_t top = Edge(int64_t{object[kPosY]} - object[kOriginY]);
    sourceRect = {x, y, Edge(int64_t{x} + width), Edge(int64_t{y} + height)};
    destRect = {left, top, Edge(int64_t{left} + width), Edge(int64_t{top} + height)};
    return;
  }
  // One axis off 1.0 sends both through the float path. An axis at exactly 1.0 still gets the
  // integer result while its origin and extent stay within 2^24, where a float holds each integer
  // exactly.
  const Span h = ScaledSpan(object[kPosX], object[kOriginX], x, width, object.Float(kScaleX));
  const Span v = ScaledSpan(object[kPosY], object[kOriginY], y, height, object.Float(kScaleY));
  sourceRect = {h.sourceFrom, v.sourceFrom, h.sourceTo, v.sourceTo};
  destRect = {h.destFrom, v.destFrom, h.destTo, v.destTo};
}

// The early returns leave the plan partly filled, so a caller may use it only after true.
bool PlanLayerDraw(int destSurface, const ObjectRecord& object, const Rect* clip, LayerDrawPlan& plan,
                   int objectIndex) {
  const int32_t alpha = object[kAlpha];
  const int32_t blendMode = object[kBlendMode];
  const int32_t effectKind = object[kEffectKind];
  if (object[kVisible] == 0 || alpha == 0) return false;
  // Zero alpha is already gone, so this turns away negative alpha in the additive and subtractive
  // modes.
  if ((blendMode == 2 || blendMode == 3) && alpha < 1) return false;
  if (effectKind < 0 || effectKind > kEffectKindCount) return false;
  const Rect* clipEntry = ClipEntryToDraw(object[kClipIndex], objectIndex);
  if (!clipEntry) return false;
  // The raw number is checked before it is resolved. A number in range whose slot is empty still
  // passes; the plan then carries no source clip.
  if (!SurfaceNumberInTable(object[kSourceSurface])) return false;

  plan.destSurface = ResolvePageSlot(destSurface);
  const SurfaceRecord* dest = SurfaceSlot(plan.destSurface);
  if (!dest) return false;
  plan.sourceSurface = ResolvePageSlot(object[kSourceSurface]);
  const SurfaceRecord* source = SurfaceSlot(plan.sourceSurface);

  // A caller's clip stands in for the destination's bounds and is not cut to them here. Horizontal
  // bounds 0..640 with a clip entry of 100..900 leave 100..640.
  const Rect bounds = clip ? *clip : Rect{0, 0, dest->width, dest->height};
  plan.destClip = {std::max(bounds.left, clipEntry->left), std::max(bounds.top, clipEntry->top),
                   std::min(bounds.right, clipEntry->right), std::min(bounds.bottom, clipEntry->bottom)};
  plan.hasSourceClip = source != nullptr;
  plan.sourceClip = source ? Rect{0, 0, source->width, source->height} : Rect{};

  const bool scaled = ObjectIsScaled(object);
  LayerRects(object, plan.sourceRect, plan.destRect);

  SetLanes(plan.sourceWeights, 255, 255, 255, 0);
  SetLanes(plan.destWeights, 0, 0, 0, 0);
  // Mode 1 at alpha 128 weighs the source 128 and the destination 127, always summing to 255. Mode
  // 2 keeps the destination whole and adds the source; mode 3 negates the source weight so that it
  // is taken away. Mode 1 at alpha 255 leaves the defaults above unless the object is scaled, when
  // the alpha lane is weighted too.
  if (blendMode == 1 && alpha < 255) {
    SetLanes(plan.sourceWeights, alpha, alpha, alpha, alpha);
    SetLanes(plan.destWeights, 255 - alpha, 255 - alpha, 255 - alpha, 255 - alpha);
  } else if (blendMode == 1 && scaled) {
    SetLanes(plan.sourceWeights, 255, 255, 255, 255);
  } else if (blendMode == 2) {
    SetLanes(plan.sourceWeights, alpha, alpha, alpha, alpha);
    SetLanes(plan.destWeights, 255, 255, 255, 255);
  } else if (blendMode == 3) {
    SetLanes(plan.sourceWeights, -alpha, -alpha, -alpha, -alpha);
    SetLanes(plan.destWeights, 255, 255, 255, 255);
  }

  SetLanes(plan.colourAdd, 0, 0, 0, 0);
  const int32_t tone = object[kToneLevel];
  if (tone != 255) {
    // Levels past 0..255 weigh as the renderer reads them, clamped.
    const int32_t t = std::clamp(tone, 0, 255);
    // The tone fades the source toward the tone colour and leaves the alpha lane alone. At tone
    // 128 a weight of 255 becomes 128, and a colour byte of 64 adds 64 * 127 / 255 = 31. Lane 0
    // takes the colour's low byte.
    for (int lane = 0; lane < 3; ++lane) plan.sourceWeights[lane] = plan.sourceWeights[lane] * t / 255;
    const auto colour = static_cast<uint32_t>(object[kToneColour]);
    for (int lane = 0; lane < 3; ++lane) {
      plan.colourAdd[lane] = static_cast<int32_t>((colour >> (8 * lane)) & 0xFF) * (255 - t) / 255;
    }
  }

  const auto colourKey = static_cast<uint32_t>(object[kColourKey]);
  plan.entry = SelectRenderEntry({colourKey, blendMode, alpha, tone, scaled, effectKind});
  if (plan.entry < 0) return false;
  plan.param0 = 0;
  plan.params = nullptr;
  if (effectKind != 0) {
    // The first parameter travels by value and the rest by pointer into the slot itself, so the
    // plan must be used before the slot changes.
    EffectParamSlot* slot = EffectParamSlotAt(object[kEffectSlotNumber]);
    plan.param0 = slot ? slot->params[0] : 0;
    plan.params = slot ? &slot->params[1] : g_zeroParams;
  }
  return true;
}

void DrawLayer(int destSurface, int objectIndex, const Rect* clip) {
  const ObjectRecord* object = GetObject(objectIndex);
  if (!object) return;
  LayerDrawPlan plan;
  if (!PlanLayerDraw(destSurface, *object, clip, plan, objectIndex)) return;

  DrawLayerState& state = State();
  // Reached only with a complete plan: an object that draws nothing leaves the previous rectangle
  // standing.
  state.lastDrawn = plan.destRect;
  state.drawObject = {static_cast<uint32_t>((*object)[kDrawFlags]),
                      (*object)[kToneLevel],
                      (*object)[kAlpha],
                      (*object)[kBlendMode],
                      static_cast<uint32_t>((*object)[kToneColour]),
                      (*object)[kPosX],
                      (*object)[kPosY],
                      object->Float(kScaleX),
                      object->Float(kScaleY),
                      (*object)[kSrcRectX],
                      (*object)[kSrcRectY],
                      (*object)[kSrcRectWidth],
                      (*object)[kSrcRectHeight],
                      (*object)[kOriginX],
                      (*object)[kOriginY]};
  // These arguments point into the local plan, so they are valid only until this function returns.
  const BlitArgs args{plan.destSurface,
                      &plan.destRect,
                      &plan.destClip,
                      plan.destWeights,
                      plan.sourceSurface,
                      &plan.sourceRect,
                      plan.hasSourceClip ? &plan.sourceClip : nullptr,
                      plan.sourceWeights,
                      plan.param0,
                      0,
                      0,
                      plan.params,
                      plan.colourAdd,
                      0,
                      static_cast<uint32_t>((*object)[kColourKey])};

  const SceneHooks& hooks = SceneHooksTable();
  // The movie is looked up by the object's own surface number, not the resolved one, and its slot
  // is held across the render call. Without the lookup hook the object counts as no movie.
  const int movieSlot = hooks.movieFindById ? hooks.movieFindById((*object)[kSourceSurface]) : -1;
  if (movieSlot >= 0 && hooks.lockMovieSlot) hooks.lockMovieSlot(movieSlot);
  CurrentDrawObject() = &state.drawObject;
  CallRenderEntry(plan.entry, args);
  CurrentDrawObject() = nullptr;
  if (movieSlot >= 0 && hooks.unlockMovieSlot) hooks.unlockMovieSlot(movieSlot);
}

Rect& LastDrawnRect() { return State().lastDrawn; }

void ResetDrawLayer() { State() = DrawLayerState{}; }

}  // namespace emaki
