/*
 * Reduces a mask effect's request to three equally sized areas, in the source, the destination and
 * the mask, then decides whether they may be drawn by the SSE2 loops. The caller's clips come
 * first, then the surface bounds, and a final set of checks confirms the ranges. `area` is
 * complete only when the result is -1, and the loop choice relies on such an area.
 */
#include "render/masked_area.h"

#include "render/effect_loops.h"

namespace emaki {

int PrepareMaskedArea(const BlitArgs& args, int64_t maskDx, int64_t maskDy, MaskedArea& area) {
  if (!args.sourceRect || !args.destRect) return 1;
  Rect source = *args.sourceRect;
  Rect dest{args.destRect->left, args.destRect->top,
            WrapAdd32(args.destRect->left, WrapSub32(source.right, source.left)),
            WrapAdd32(args.destRect->top, WrapSub32(source.bottom, source.top))};
  if (args.sourceClip && !ClipRectPair(dest, source, args.sourceClip)) return 1;
  if (args.destClip && !ClipRectPair(source, dest, args.destClip)) return 1;
  // The slots are looked up after the caller's clips, so a request clipped away entirely returns 1
  // even if a slot is empty.
  area.source = DrawableSurface(args.sourceSurface);
  if (!area.source) return 0;
  area.dest = DrawableSurface(args.destSurface);
  if (!area.dest) return 0;
  area.mask = DrawableSurface(args.param0);
  if (!area.mask) return 0;

  // Whatever the clips said, no pixel outside the three surfaces is touched.
  const Rect sourceBounds = SurfaceBounds(*area.source);
  const Rect destBounds = SurfaceBounds(*area.dest);
  // The mask's extent in source coordinates: a mask 100 wide with maskDx 30 covers source columns
  // -30 to 69.
  const Rect maskInSource{ClampToInt32(-maskDx), ClampToInt32(-maskDy), ClampToInt32(area.mask->width - maskDx),
                          ClampToInt32(area.mask->height - maskDy)};
  if (!ClipRectPair(dest, source, &sourceBounds)) return 1;
  if (!ClipRectPair(dest, source, &maskInSource)) return 1;
  if (!ClipRectPair(source, dest, &destBounds)) return 1;
  if (IsEmpty(Intersect(source, sourceBounds)) || IsEmpty(Intersect(dest, destBounds))) return 1;
  if (source.left < 0 || source.top < 0 || source.right > area.source->width || source.bottom > area.source->height ||
      dest.left < 0 || dest.top < 0 || dest.right > area.dest->width || dest.bottom > area.dest->height) {
    return 1;
  }
  // One size must serve both rectangles, because the mask area is derived from either of them.
  if (source.right - source.left != dest.right - dest.left || source.bottom - source.top != dest.bottom - dest.top) {
    return 1;
  }
  const int64_t maskLeft = source.left + maskDx;
  const int64_t maskTop = source.top + maskDy;
  const int64_t maskRight = maskLeft + (source.right - source.left);
  const int64_t maskBottom = maskTop + (source.bottom - source.top);
  if (maskLeft < 0 || maskTop < 0 || maskRight > area.mask->width || maskBottom > area.mask->height) return 1;
  area.sourceRect = source;
  area.destRect = dest;
  area.maskLeft = static_cast<int32_t>(maskLeft);
  area.maskTop = static_cast<int32_t>(maskTop);
  return -1;
}

bool UseFastEffectLoops(const MaskedArea& area) {
  if (ActiveRenderPath() != RenderPath::kFast) return false;
  const Rect& d = area.destRect;
  const Rect maskRect{area.maskLeft, area.maskTop, area.maskLeft + (d.right - d.left),
                      area.maskTop + (d.bottom - d.top)};
  // The test compares whole byte spans, so side-by-side rectangles of several rows in one surface
  // count as shared and take the scalar loops.
  return !SharesMemory(*area.source, area.sourceRect, *area.dest, d) &&
         !SharesMemory(*area.mask, maskRect, *area.dest, d);
}

}  // namespace emaki
