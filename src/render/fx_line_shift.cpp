#include "render/fx_line_shift.h"

#include <algorithm>

#include "effects/effect_blocks.h"
#include "render/effect_loops.h"
#include "render/shifted_rows.h"

namespace emaki {

int FxLineShift(const BlitArgs& args) {
  if (!args.sourceRect || !args.destRect) return 1;
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  if (!args.params) return 1;
  const RasterTableView table = OpenRasterTable(args.params[0]);
  if (!table) return 1;
  const Rect& sourceRect = *args.sourceRect;
  // A mirrored rectangle has no width and draws nothing.
  const int64_t width = int64_t{sourceRect.right} - sourceRect.left;
  const int64_t height = int64_t{sourceRect.bottom} - sourceRect.top;
  if (width <= 0 || height <= 0) return 1;

  // Rows and columns stay inside both surfaces whatever the clips say.
  const Rect destClip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  // Of the source clip only its top and bottom bound the rows.
  const Rect& sourceClip = args.sourceClip ? *args.sourceClip : sourceRect;
  const int64_t rowTop = std::max<int64_t>(sourceClip.top, 0);
  const int64_t rowBottom = std::min<int64_t>(sourceClip.bottom, source->height);
  if (IsEmpty(destClip) || rowTop >= rowBottom) return 1;

  const ShiftedRows rows = MakeShiftedRows(args, dest, source, destClip, width);
  const int32_t firstLine = args.params[1];
  const int32_t drawLow = args.params[2], drawHigh = args.params[3];
  const int32_t shiftLow = args.params[4], shiftHigh = args.params[5];
  // Rows above the clip are passed over; they still use up their lines.
  const int64_t firstRow = std::max<int64_t>(0, destClip.top - rows.top);
  const int64_t endRow = std::min<int64_t>(height, destClip.bottom - rows.top);
  for (int64_t r = firstRow; r < endRow; ++r) {
    const int64_t line = firstLine + r;
    if (!table.Holds(line)) continue;
    const int32_t key = table.Word(line, 2);
    if (key < drawLow || key > drawHigh) continue;
    const bool shifted = key >= shiftLow && key <= shiftHigh;
    const int64_t dx = shifted ? table.Word(line, 0) : 0;
    const int64_t dy = shifted ? table.Word(line, 1) : 0;
    // The edge rows of the source clip repeat past it.
    const int64_t sourceRow = std::clamp<int64_t>(sourceRect.top + r - dy, rowTop, rowBottom - 1);
    DrawShiftedRow(rows, r, sourceRow, dx);
  }
  return 1;
}

}  // namespace emaki
