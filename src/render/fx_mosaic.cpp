#include "render/fx_mosaic.h"

#include <algorithm>

#include "render/effect_loops.h"
#include "render/pixel_pipeline.h"
#include "script/random.h"

namespace emaki {
namespace {

struct MosaicParams {
  int32_t phaseX, phaseY, cellWidth, cellHeight, outside;
  uint32_t excluded;
  int32_t offsetX, offsetY, windowWidth, windowHeight, stepX, stepY;
};

MosaicParams ReadParams(const int32_t* p) {
  return {p[0], p[1], p[2], p[3], p[4], static_cast<uint32_t>(p[5]), p[6], p[7], p[8], p[9], p[10], p[11]};
}

// Whether the picture's pixel at a cell point is the key. A point off the
// picture has no pixel to test.
bool KeyedAt(const SurfaceRecord* picture, uint32_t key, int64_t x, int64_t y) {
  if (!picture || key == kNoColourKey) return false;
  if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return false;
  return *PixelAt(*picture, static_cast<int32_t>(x), static_cast<int32_t>(y)) == key;
}

struct Sampler {
  const SurfaceRecord* surface;
  Rect bounds;  // samples are clamped into it; inside the surface
  const MosaicParams* p;

  // The kept samples of the window at (x, y), at most the list's room.
  int Collect(int64_t x, int64_t y, uint32_t (&candidates)[kMosaicMaxSamples]) const {
    if (IsEmpty(bounds)) return 0;
    int kept = 0;
    int visited = 0;
    for (int64_t dy = 0; dy < p->windowHeight; dy += p->stepY) {
      const auto row = static_cast<int32_t>(std::clamp<int64_t>(y + dy, bounds.top, bounds.bottom - 1));
      for (int64_t dx = 0; dx < p->windowWidth; dx += p->stepX) {
        if (visited++ == kMosaicMaxSamples) return kept;
        const auto column = static_cast<int32_t>(std::clamp<int64_t>(x + dx, bounds.left, bounds.right - 1));
        const uint32_t sample = *PixelAt(*surface, column, row);
        if (sample != p->excluded) candidates[kept++] = sample;
      }
    }
    return kept;
  }
};

// The colour as it is, no blending. Filled on the surface record itself: the
// slot number was resolved already, and resolving a page slot again could
// name the other page.
void FillCell(SurfaceRecord& dest, const Rect& cell, uint32_t colour) {
  for (int32_t y = cell.top; y < cell.bottom; ++y) {
    std::fill(PixelAt(dest, cell.left, y), PixelAt(dest, cell.right, y), colour);
  }
}

}  // namespace

int32_t MosaicGridOffset(int32_t phase, int32_t size) {
  const int64_t half = size / 2;
  const int64_t offset = (int64_t{phase} - half) % size;
  return static_cast<int32_t>(offset > 0 ? offset - half : offset + half);
}

int FxMosaic(const BlitArgs& args) {
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  const DrawObject* object = CurrentDrawObject();
  if (!args.params || !object) return 1;
  const MosaicParams p = ReadParams(args.params);
  // Sizes and steps divide or advance the walk: without them there is none.
  if (p.cellWidth <= 0 || p.cellHeight <= 0 || p.stepX <= 0 || p.stepY <= 0) return 1;
  // The page numbers name the page as the composition resolved it.
  const int sampleSlot = ResolvePageSlot(args.param0);
  const bool fromDest = sampleSlot == args.destSurface;
  const SurfaceRecord* sampleSurface = fromDest ? dest : DrawableSurface(sampleSlot);
  if (!sampleSurface) return 1;
  const SurfaceRecord* picture = DrawableSurface(args.sourceSurface);
  const Rect clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));

  const int64_t sx = object->srcX, sy = object->srcY, sw = object->srcWidth, sh = object->srcHeight;
  const int64_t halfWidth = p.cellWidth / 2, halfHeight = p.cellHeight / 2;
  const int64_t ox = MosaicGridOffset(p.phaseX, p.cellWidth), oy = MosaicGridOffset(p.phaseY, p.cellHeight);
  const int64_t endX = sx + ox + p.cellWidth * ((sw - ox + halfWidth + p.cellWidth - 1) / p.cellWidth + 1);
  const int64_t endY = sy + oy + p.cellHeight * ((sh - oy + halfHeight + p.cellHeight - 1) / p.cellHeight + 1);
  // From the destination: cell centres on the screen, samples inside the
  // clip; else the picture's frame, samples inside the source rectangle.
  const int64_t toDestX = object->posX - sx, toDestY = object->posY - sy;
  const Rect srcRect{ClampToInt32(sx), ClampToInt32(sy), ClampToInt32(sx + sw), ClampToInt32(sy + sh)};
  const Sampler sampler{sampleSurface, fromDest ? clip : Intersect(srcRect, SurfaceBounds(*sampleSurface)), &p};
  const int64_t windowX = (fromDest ? toDestX : 0) + p.offsetX, windowY = (fromDest ? toDestY : 0) + p.offsetY;

  uint32_t candidates[kMosaicMaxSamples];
  for (int64_t y = sy + oy; y < endY; y += p.cellHeight) {
    for (int64_t x = sx + ox; x < endX; x += p.cellWidth) {
      const bool inside = x >= sx && x < sx + sw && y >= sy && y < sy + sh;
      const bool drawn =
          inside || p.outside < 0 ? !KeyedAt(picture, args.colourKey, x, y) : p.outside > 0 || picture == nullptr;
      if (!drawn) continue;
      const int kept = sampler.Collect(x + windowX, y + windowY, candidates);
      if (kept == 0) continue;
      const int64_t left = x + toDestX - halfWidth, top = y + toDestY - halfHeight;
      const Rect cell = Intersect(
          {ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + p.cellWidth), ClampToInt32(top + p.cellHeight)},
          clip);
      const uint32_t colour = candidates[Random(static_cast<uint32_t>(kept))];
      if (!IsEmpty(cell)) FillCell(*dest, cell, colour);
    }
  }
  return 1;
}

}  // namespace emaki
