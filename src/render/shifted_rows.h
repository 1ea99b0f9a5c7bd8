// What the row-shifting effects (the raster wave, the line shift) share:
// each drawn row is one source row moved by whole pixels, drawn through the
// unscaled blit's row loops and cut to the clip and both surfaces.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render/blit_unscaled.h"
#include "render/pixel_pipeline.h"
#include "render/render_table.h"

namespace emaki {

struct ShiftedRows {
  SurfaceRecord* dest = nullptr;
  const SurfaceRecord* source = nullptr;
  Rect destClip{};
  int64_t sourceLeft = 0;
  int64_t left = 0;  // destination of source column 0
  int64_t top = 0;   // destination of row 0
  // Source columns inside the source surface.
  int64_t firstColumn = 0;
  int64_t endColumn = 0;
  PixelConstants c{};
  SimdConstants v{};
  UnscaledRow row = nullptr;
};

// `width` source columns from args' source rectangle onto its destination
// rectangle; destClip already lies inside the destination surface.
inline ShiftedRows MakeShiftedRows(const BlitArgs& args, SurfaceRecord* dest, const SurfaceRecord* source,
                                   const Rect& destClip, int64_t width) {
  ShiftedRows s;
  s.dest = dest;
  s.source = source;
  s.destClip = destClip;
  s.sourceLeft = args.sourceRect->left;
  s.left = args.destRect->left;
  s.top = args.destRect->top;
  s.firstColumn = std::max<int64_t>(0, -s.sourceLeft);
  s.endColumn = std::min<int64_t>(width, int64_t{source->width} - s.sourceLeft);
  s.c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  s.v = MakeSimdConstants(s.c);
  // The four-pixel loads need source and destination apart.
  const auto sourceStart = reinterpret_cast<uintptr_t>(source->pixels);
  const auto destStart = reinterpret_cast<uintptr_t>(dest->pixels);
  const bool apart = sourceStart + static_cast<uintptr_t>(source->height) * source->pitch <= destStart ||
                     destStart + static_cast<uintptr_t>(dest->height) * dest->pitch <= sourceStart;
  s.row = ChooseUnscaledRow(s.c, ActiveRenderPath() == RenderPath::kFast && apart);
  return s;
}

// Row r of the destination rectangle from source row `sourceRow` (already
// inside the source surface), moved right by `shift`.
inline void DrawShiftedRow(const ShiftedRows& s, int64_t r, int64_t sourceRow, int64_t shift) {
  const int64_t x0 = s.left + shift;
  const int64_t first = std::max({s.firstColumn, s.destClip.left - x0});
  const int64_t end = std::min({s.endColumn, s.destClip.right - x0});
  if (first >= end) return;
  s.row(PixelAt(*s.dest, static_cast<int32_t>(x0 + first), static_cast<int32_t>(s.top + r)),
        PixelAt(*s.source, static_cast<int32_t>(s.sourceLeft + first), static_cast<int32_t>(sourceRow)),
        static_cast<int32_t>(end - first), s.c, s.v);
}

}  // namespace emaki
