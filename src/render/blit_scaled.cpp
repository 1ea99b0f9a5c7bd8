/*
 * Draws a source rectangle at any scale, mirrored where its range is reversed. Each axis is first
 * reduced to a 16.16 ratio and a range of destination units that lie inside the clip and read
 * inside the source, so the pixel loops need no bounds checks. The blend settings then select one
 * of 32 loop variants from a scalar or a four-pixel table. The single-unit lookup uses the same
 * ratio and index formulas, so it agrees with what was drawn.
 */
#include "render/blit_scaled.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

// The 16.16 ratio is formed in 32 bits, so longer source extents cannot be
// walked.
constexpr int64_t kMaxSourceExtent = 32767;

// One axis of the walk. Destination unit i shows source unit
// start + sign * floor(i * |ratio| / 65536); only units in [first, end) are
// drawn: those inside the clip and whose source lies inside the surface.
struct AxisWalk {
  // The source unit shown by destination unit 0, even when clipping means that unit is not drawn.
  int32_t start;  // source left (or top)
  int32_t sign;
  int64_t magnitude;  // |ratio|
  DdaStep step;
  int64_t first;
  // Both bounds count from the destination rectangle's edge, not from the surface's.
  int64_t end;
};

// Rounds up for a positive `b`. Integer division cuts towards zero, so the negative case needs its
// own form: 5 / 2 gives 3 and -3 / 2 gives -1.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Narrows [first, end) to the units whose source index lies in 0..size-1.
void KeepSourceInside(AxisWalk& axis, int32_t size) {
  // q = floor(i * magnitude / 65536) must lie in [qLow, qHigh].
  int64_t qLow = axis.sign > 0 ? -int64_t{axis.start} : int64_t{axis.start} - size + 1;
  // For a forward walk with start -2, size 10 and half a source unit per step (magnitude 32768), q
  // must lie in 2..11. The range becomes [4, 24): unit 4 reads source 0 and unit 23 reads source
  // 9.
  int64_t qHigh = axis.sign > 0 ? int64_t{size} - 1 - axis.start : int64_t{axis.start};
  qLow = std::max<int64_t>(qLow, 0);
  if (qHigh < qLow) {
    axis.end = axis.first;
    return;
  }
  // A zero ratio makes every unit show `start`, so the axis is kept whole or dropped whole. It
  // also has to be caught before the divisions below.
  if (axis.magnitude == 0) {
    if (qLow > 0) axis.end = axis.first;
    return;
  }
  axis.first = std::max(axis.first, CeilDiv(qLow * 65536, axis.magnitude));
  // Uses qHigh + 1 because `end` is exclusive: it is the first unit whose q has passed qHigh.
  axis.end = std::min(axis.end, CeilDiv((qHigh + 1) * 65536, axis.magnitude));
}

// Source units per destination unit in 16.16, truncated as the records form it.
int32_t AxisRatio(int64_t sourceExtent, int64_t destExtent) {
  // Three source units over two give 98304, or 1.5; -1 over 3 gives -21845, cut towards zero. The
  // product is formed in 64 bits, and the extent limit keeps the result within 32. `destExtent`
  // must not be zero.
  return static_cast<int32_t>(sourceExtent * 65536 / destExtent);
}

// False when the axis cannot be walked at all.
bool MakeAxis(AxisWalk& axis, int32_t sourceFrom, int32_t sourceTo, int32_t destFrom, int32_t destTo, int32_t clipFrom,
              int32_t clipTo, int32_t sourceSize) {
  const int64_t sourceExtent = int64_t{sourceTo} - sourceFrom;
  const int64_t destExtent = int64_t{destTo} - destFrom;
  if (std::llabs(sourceExtent) > kMaxSourceExtent) return false;
  const int32_t ratio = AxisRatio(sourceExtent, destExtent);
  SetupDdaStep(axis.step, ratio, 65536);
  axis.start = sourceFrom;
  axis.sign = ratio < 0 ? -1 : 1;
  axis.magnitude = std::llabs(int64_t{ratio});
  // A destination starting at -5 with the clip at 0 begins at unit 5. Starting later, not moving
  // the source edge, keeps the scaling phase the same however the clip falls.
  axis.first = std::max<int64_t>(0, int64_t{clipFrom} - destFrom);
  axis.end = std::min(destExtent, int64_t{clipTo} - destFrom);
  KeepSourceInside(axis, sourceSize);
  return axis.first < axis.end;
}

// Computes any unit directly, without stepping there. With start 10 and ratio 1.5, units 0 to 3
// read 10, 11, 13, 14; mirrored they read 10, 9, 7, 6, because the floor is taken of the magnitude
// before the sign is applied.
int32_t SourceIndex(const AxisWalk& axis, int64_t i) {
  return static_cast<int32_t>(axis.start + axis.sign * ((i * axis.magnitude) >> 16));
}

// The walk of one axis from unit `first`, in the record's steps.
struct Walker {
  int32_t index;
  int32_t accumulator;
  const DdaStep* step;

  // Starts in mid-walk with the remainder the earlier units would have left: at ratio 1.5, unit 3
  // is 4 source units along with an accumulator of 32768. The step is held by pointer, so the axis
  // must outlive the walker.
  Walker(const AxisWalk& axis, int64_t from)
      : index(SourceIndex(axis, from)),
        accumulator(static_cast<int32_t>((from * axis.magnitude) & 0xFFFF)),
        step(&axis.step) {}

  void Advance() {
    index += step->whole;
    accumulator += step->fraction;
    // The accumulator counts 65536ths of a source unit; a full one moves the index one further in
    // the step's direction.
    if (accumulator >= 65536) {
      accumulator -= 65536;
      index += step->sign;
    }
  }
};

// Holds only pointers to objects of the BlitScaled call that builds it, so it must not be kept
// afterwards.
struct ScaledCall {
  const SurfaceRecord* source;
  const SurfaceRecord* dest;
  int32_t destLeft;
  int32_t destTop;
  const AxisWalk* x;
  const AxisWalk* y;
  const PixelConstants* c;
  const SimdConstants* v;
};

using ScaledLoop = void (*)(const ScaledCall& call);

// Unpacks a loop number into compile-time switches, so that each variant is compiled without
// per-pixel tests of them. Number 21 (binary 10101) is keyed, without constant alpha, mode 2, with
// tone. LoopIndex has to pack its bits the same way.
template <int kLoop>
struct LoopTraits {
  static constexpr bool kKeyed = (kLoop & 16) != 0;
  static constexpr bool kConstantAlpha = (kLoop & 8) != 0;
  static constexpr int kMode = (kLoop >> 1) & 3;
  static constexpr bool kTone = (kLoop & 1) != 0;
};

// The reference: the walk as the records step it.
template <int kLoop>
void ScalarLoop(const ScaledCall& call) {
  using T = LoopTraits<kLoop>;
  const AxisWalk& x = *call.x;
  const AxisWalk& y = *call.y;
  Walker row(y, y.first);
  for (int64_t j = y.first; j < y.end; ++j, row.Advance()) {
    // Column 0 is taken because the column walker's index counts from the surface's left edge, not
    // from the source rectangle's.
    const uint32_t* sourceRow = PixelAt(*call.source, 0, row.index);
    uint32_t* dest =
        PixelAt(*call.dest, static_cast<int32_t>(call.destLeft + x.first), static_cast<int32_t>(call.destTop + j));
    // Made anew for each row, since every row begins at the same source column and remainder.
    Walker column(x, x.first);
    for (int64_t i = x.first; i < x.end; ++i, column.Advance(), ++dest) {
      *dest =
          BlendPixelScalar<T::kKeyed, T::kConstantAlpha, T::kMode, T::kTone>(sourceRow[column.index], *dest, *call.c);
    }
  }
}

// Source columns of the drawn destination columns, reused from call to call.
std::vector<int32_t>& ColumnScratch() {
  // One vector serves all FastLoop variants, so two of them must not run at the same time.
  static std::vector<int32_t> columns;
  return columns;
}

template <int kLoop>
void FastLoop(const ScaledCall& call) {
  using T = LoopTraits<kLoop>;
  const AxisWalk& x = *call.x;
  const AxisWalk& y = *call.y;
  const auto width = static_cast<int32_t>(x.end - x.first);
  std::vector<int32_t>& columns = ColumnScratch();
  // Only grows; entries beyond `width` may be left from a wider draw and are not read.
  if (columns.size() < static_cast<size_t>(width)) columns.resize(width);
  for (int32_t i = 0; i < width; ++i) columns[i] = SourceIndex(x, x.first + i);
  // Fetched after the resize, which may move the storage.
  const int32_t* column = columns.data();
  for (int64_t j = y.first; j < y.end; ++j) {
    const uint32_t* sourceRow = PixelAt(*call.source, 0, SourceIndex(y, j));
    uint32_t* dest =
        PixelAt(*call.dest, static_cast<int32_t>(call.destLeft + x.first), static_cast<int32_t>(call.destTop + j));
    int32_t i = 0;
    // A width of 10 takes two groups of four and leaves two pixels for the scalar loop below.
    for (; i + 4 <= width; i += 4) {
      // Scaled source columns are not adjacent in general, so the four pixels are fetched one by
      // one through the column table.
      const __m128i s =
          _mm_setr_epi32(static_cast<int>(sourceRow[column[i]]), static_cast<int>(sourceRow[column[i + 1]]),
                         static_cast<int>(sourceRow[column[i + 2]]), static_cast<int>(sourceRow[column[i + 3]]));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                       BlendPixels4<T::kKeyed, T::kConstantAlpha, T::kMode, T::kTone>(s, d, *call.v));
    }
    for (; i < width; ++i) {
      dest[i] =
          BlendPixelScalar<T::kKeyed, T::kConstantAlpha, T::kMode, T::kTone>(sourceRow[column[i]], dest[i], *call.c);
    }
  }
}

// Entry n of the table is the variant for loop number n, so the sequence must stay unbroken from
// 0. The five bits of the number give 32 entries.
template <size_t... kLoops>
constexpr std::array<ScaledLoop, sizeof...(kLoops)> ScalarLoops(std::index_sequence<kLoops...>) {
  return {&ScalarLoop<kLoops>...};
}
template <size_t... kLoops>
constexpr std::array<ScaledLoop, sizeof...(kLoops)> FastLoops(std::index_sequence<kLoops...>) {
  return {&FastLoop<kLoops>...};
}

constexpr auto kScalarLoops = ScalarLoops(std::make_index_sequence<32>{});
constexpr auto kFastLoops = FastLoops(std::make_index_sequence<32>{});

}  // namespace

// Applies neither clip nor surface bounds, so the result can lie outside the source surface. For
// source 0..3 on destination 0..2, unit 1 shows source unit 1.
bool ScaledSourceUnit(int32_t sourceFrom, int32_t sourceTo, int32_t destFrom, int32_t destTo, int64_t unit,
                      int32_t* out) {
  const int64_t sourceExtent = int64_t{sourceTo} - sourceFrom;
  const int64_t destExtent = int64_t{destTo} - destFrom;
  if (destExtent == 0 || std::llabs(sourceExtent) > kMaxSourceExtent) return false;
  const int32_t ratio = AxisRatio(sourceExtent, destExtent);
  // The step and range stay zero because SourceIndex does not read them.
  AxisWalk axis{};
  axis.start = sourceFrom;
  axis.sign = ratio < 0 ? -1 : 1;
  axis.magnitude = std::llabs(int64_t{ratio});
  *out = SourceIndex(axis, unit);
  return true;
}

int BlitScaled(const BlitArgs& args) {
  // The order of these checks decides the result: an absent or empty destination rectangle gives 1
  // even if a surface slot is empty, while an absent source rectangle counts only after both slots
  // are found.
  if (!args.destRect) return 1;
  const Rect dest = *args.destRect;
  if (dest.right <= dest.left || dest.bottom <= dest.top) return 1;
  SurfaceRecord* sourceSurface = DrawableSurface(args.sourceSurface);
  if (!sourceSurface) return 0;
  SurfaceRecord* destSurface = DrawableSurface(args.destSurface);
  if (!destSurface) return 0;
  if (!args.sourceRect) return 1;
  const Rect source = *args.sourceRect;

  // The clip is also kept inside the destination surface.
  Rect clip{0, 0, destSurface->width, destSurface->height};
  if (args.destClip) {
    clip.left = std::max(clip.left, args.destClip->left);
    clip.top = std::max(clip.top, args.destClip->top);
    clip.right = std::min(clip.right, args.destClip->right);
    clip.bottom = std::min(clip.bottom, args.destClip->bottom);
  }
  AxisWalk x{};
  AxisWalk y{};
  // False also covers an axis clipped away entirely or a source extent that is too long; nothing
  // is drawn, yet the call still returns 1.
  if (!MakeAxis(x, source.left, source.right, dest.left, dest.right, clip.left, clip.right, sourceSurface->width)) {
    return 1;
  }
  if (!MakeAxis(y, source.top, source.bottom, dest.top, dest.bottom, clip.top, clip.bottom, sourceSurface->height)) {
    return 1;
  }

  // Both forms are needed on the fast path: the SIMD constants for groups of four, the plain ones
  // for the rest of each row.
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  const SimdConstants v = MakeSimdConstants(c);
  // Drawing a surface onto itself keeps the reference's pixel order.
  const bool fast = ActiveRenderPath() == RenderPath::kFast && sourceSurface->pixels != destSurface->pixels;
  const ScaledCall call{sourceSurface, destSurface, dest.left, dest.top, &x, &y, &c, &v};
  (fast ? kFastLoops : kScalarLoops)[LoopIndex(c)](call);
  return 1;
}

}  // namespace emaki
