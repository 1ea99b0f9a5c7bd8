/*
 * Draws a rectangle of one surface onto another by filling a BlitArgs and calling a renderer
 * entry. The clipped form looks up both surface records, tests whether any of the copy remains,
 * and hands the uncut rectangles on with the surface bounds as clips. The raw form skips lookup
 * and test and passes null clips.
 */
#include "display/surface_copy.h"

#include "render/render_table.h"

namespace emaki {
namespace {

constexpr int32_t kZeroColourAdd[4] = {0, 0, 0, 0};

void CallCopyEntry(int source, const Rect& sourceRect, const Rect* sourceClip, int dest, const Rect& destRect,
                   const Rect* destClip, uint32_t colourKey) {
  UseDefaultDrawObject();
  BlitArgs args{};
  args.destSurface = dest;
  args.destRect = &destRect;
  args.destClip = destClip;
  args.sourceSurface = source;
  args.sourceRect = &sourceRect;
  args.sourceClip = sourceClip;
  args.colourAdd = kZeroColourAdd;
  args.colourKey = colourKey;
  CallRenderEntry(colourKey == kNoColourKey ? 0 : 1, args);
}

}  // namespace

void CopySurfaceRect(int source, const Rect& sourceRect, int dest, const Rect& destRect, uint32_t colourKey) {
  // Resolved before the lookup, so that the bounds and the renderer call refer to the same slots.
  source = ResolvePageSlot(source);
  dest = ResolvePageSlot(dest);
  const SurfaceRecord* sourceRecord = SurfaceSlot(source);
  const SurfaceRecord* destRecord = SurfaceSlot(dest);
  if (!sourceRecord || !destRecord) return;
  const Rect sourceBounds{0, 0, sourceRecord->width, sourceRecord->height};
  const Rect destBounds{0, 0, destRecord->width, destRecord->height};
  // Only decides whether anything is drawn; the renderer clips again.
  Rect clippedSource = sourceRect;
  // The trial runs on copies, and the second call swaps the roles, so the destination test sees
  // only what the source bounds left.
  Rect movedDest = destRect;
  if (!ClipRectPair(movedDest, clippedSource, &sourceBounds)) return;
  if (!ClipRectPair(clippedSource, movedDest, &destBounds)) return;
  CallCopyEntry(source, sourceRect, &sourceBounds, dest, destRect, &destBounds, colourKey);
}

void CopySurfaceRaw(int source, const Rect& sourceRect, int dest, const Rect& destRect, uint32_t colourKey) {
  CallCopyEntry(ResolvePageSlot(source), sourceRect, nullptr, ResolvePageSlot(dest), destRect, nullptr, colourKey);
}

}  // namespace emaki
