/*
 * Works out two sine amounts for each visible row, one moving the row sideways and one choosing
 * which source row feeds it, and hands both to the shared shifted-row drawing. The clips and row
 * bounds are settled before the loop, which therefore visits only rows inside the destination
 * clip.
 */
#include "render/fx_wave.h"

#include <algorithm>

#include "render/effect_loops.h"
#include "render/shifted_rows.h"
#include "script/fixed_math.h"

namespace emaki {
namespace {

struct WaveParams {
  int32_t shiftAmplitude;
  int32_t shiftPhase;
  int32_t shiftStep;
  int32_t offsetAmplitude;
  int32_t offsetPhase;
  int32_t offsetStep;
};

WaveParams ReadWaveParams(const int32_t* p) {
  // All-zero parameters give zero amplitudes, so the picture is drawn unmoved.
  if (!p) return {};
  return {p[0], p[1], p[2], p[3], p[4], p[5]};
}

// (sine x amplitude) >> 16 on a 32-bit product: rounds toward minus infinity.
int32_t WaveAmount(int32_t phase, int32_t amplitude) { return WrapMul32(SinFixed(phase), amplitude) >> 16; }

}  // namespace

int FxWave(const BlitArgs& args) {
  if (!args.sourceRect || !args.destRect) return 1;
  const Rect& sourceRect = *args.sourceRect;
  const int64_t width = int64_t{sourceRect.right} - sourceRect.left;
  const int64_t height = int64_t{sourceRect.bottom} - sourceRect.top;
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  // Tested after the slots, so an empty slot returns 0 even when the source rectangle is empty
  // too.
  if (width <= 0 || height <= 0) return 1;

  // Rows and columns stay inside both surfaces whatever the clips say.
  const Rect destClip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  const Rect rowClip = Intersect(args.sourceClip ? *args.sourceClip : sourceRect, SurfaceBounds(*source));
  if (IsEmpty(destClip) || IsEmpty(rowClip)) return 1;

  const ShiftedRows rows = MakeShiftedRows(args, dest, source, destClip, width);
  const WaveParams p = ReadWaveParams(args.params);
  // Rows above the clip are passed over; their phases still count.
  const int64_t firstRow = std::max<int64_t>(0, destClip.top - rows.top);
  const int64_t endRow = std::min<int64_t>(height, destClip.bottom - rows.top);
  for (int64_t r = firstRow; r < endRow; ++r) {
    const auto rowIndex = static_cast<int32_t>(r);
    // The phase comes from the row number, not a running sum, so starting at a later row changes
    // nothing: phase 0 and step 1000 give row 3 the phase 3000.
    const int32_t shift = WaveAmount(WrapAdd32(p.shiftPhase, WrapMul32(p.shiftStep, rowIndex)), p.shiftAmplitude);
    const int32_t offset = WaveAmount(WrapAdd32(p.offsetPhase, WrapMul32(p.offsetStep, rowIndex)), p.offsetAmplitude);
    // Rows pushed past the clip repeat its edge row: top 0, r 2 and offset 5 ask for row -3 and
    // get row 0 when the clip starts there.
    const int64_t sourceRow =
        std::clamp<int64_t>(sourceRect.top + r - offset, rowClip.top, int64_t{rowClip.bottom} - 1);
    DrawShiftedRow(rows, r, sourceRow, shift);
  }
  return 1;
}

}  // namespace emaki
