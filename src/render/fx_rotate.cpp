#include "render/fx_rotate.h"

#include <algorithm>
#include <utility>

#include "render/effect_loops.h"
#include "script/fixed_math.h"

namespace emaki {
namespace {

struct Corner {
  int32_t x;
  int32_t y;
  int number;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
};

// One walk step of a record: the whole step, and one unit more each time the
// fraction gathers a whole.
inline void Advance(int32_t& position, DdaStep& step) {
  position = WrapAdd32(position, step.whole);
  step.accumulator += step.fraction;
  if (step.accumulator >= 65536) {
    step.accumulator -= 65536;
    position = WrapAdd32(position, step.sign);
  }
}

struct WalkerPhase {
  DdaStep x;
  DdaStep y;
};

struct Figure {
  Corner corners[4];  // sorted: top, right middle, left middle, bottom
  DdaStep edges[4];
  WalkerPhase phases[2];
  int32_t walkX;
  int32_t walkY;
  DdaStep pixelX;
  DdaStep pixelY;
  Rect samples;  // the source rectangle, kept inside the source surface
  Rect clip;
};

// Position i gets the corner with the smallest Y among i..3, then the
// smaller X, then the earliest.
void SortCorners(Corner (&c)[4]) {
  for (int i = 0; i < 3; ++i) {
    int best = i;
    for (int j = i + 1; j < 4; ++j) {
      if (c[j].y < c[best].y || (c[j].y == c[best].y && c[j].x < c[best].x)) best = j;
    }
    std::swap(c[i], c[best]);
  }
  if (c[2].x > c[1].x) std::swap(c[1], c[2]);
}

// The walker starts on the top corner's own source pixel and walks the
// border towards the left-hand middle corner, then along the next side.
void SetupWalker(Figure& f, const Rect& source) {
  const int top = f.corners[0].number;
  const int right = f.corners[1].number;
  f.walkX = (top & 1) ? source.right - 1 : source.left;
  f.walkY = (top & 2) ? source.bottom - 1 : source.top;
  const int32_t extentX = (top & 1) ? WrapSub32(source.left, source.right) : WrapSub32(source.right, source.left);
  const int32_t extentY = (top & 2) ? WrapSub32(source.top, source.bottom) : WrapSub32(source.bottom, source.top);
  const int32_t rows0 = WrapSub32(f.corners[2].y, f.corners[0].y);
  const int32_t rows1 = WrapAdd32(WrapSub32(f.corners[3].y, f.corners[2].y), 1);
  f.phases[0] = {};
  f.phases[1] = {};
  // Down the vertical side first when the right-hand corner is the top
  // corner's neighbour on the same source row.
  if (right == (top ^ 1)) {
    SetupDdaStep(f.phases[0].y, extentY, rows0);
    SetupDdaStep(f.phases[1].x, extentX, rows1);
  } else {
    SetupDdaStep(f.phases[0].x, extentX, rows0);
    SetupDdaStep(f.phases[1].y, extentY, rows1);
  }
}

// One row of the figure as the reference walks it: the sample steps by the
// per-pixel records, every pixel is tested against the clip and the source.
template <int kLoop>
void ScalarSpan(const Figure& f, const SurfaceRecord& source, uint32_t* row, int32_t left, int32_t right,
                const PixelConstants& c) {
  using L = EffectLoop<kLoop>;
  int32_t sx = f.walkX;
  int32_t sy = f.walkY;
  DdaStep stepX = f.pixelX;
  DdaStep stepY = f.pixelY;
  for (int64_t x = left; x < right; ++x) {
    if (x >= f.clip.right) break;
    if (x >= f.clip.left && sx >= f.samples.left && sx < f.samples.right && sy >= f.samples.top &&
        sy < f.samples.bottom) {
      row[x] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(*PixelAt(source, sx, sy), row[x], c);
    }
    Advance(sx, stepX);
    Advance(sy, stepY);
  }
}

// |a| of a per-pixel record: after j steps its position has moved by
// sign x floor(j x |a| / 65536).
int64_t Magnitude(const DdaStep& step) { return (int64_t{step.whole} * step.sign << 16) + step.fraction; }

int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Narrows the steps [first, end) to those whose sample start + sign x
// floor(j x magnitude / 65536) lies in [low, high).
void KeepInside(int64_t& first, int64_t& end, int64_t start, int32_t sign, int64_t magnitude, int32_t low,
                int32_t high) {
  int64_t qLow = sign >= 0 ? low - start : start - (int64_t{high} - 1);
  const int64_t qHigh = sign >= 0 ? int64_t{high} - 1 - start : start - low;
  qLow = std::max<int64_t>(qLow, 0);
  if (qHigh < qLow) {
    end = first;
    return;
  }
  if (magnitude == 0) {
    if (qLow > 0) end = first;
    return;
  }
  first = std::max(first, CeilDiv(qLow * 65536, magnitude));
  end = std::min(end, CeilDiv((qHigh + 1) * 65536, magnitude));
}

// The same row from the closed form of the walk: the clip and the source
// rectangle cut the steps to one interval first, so the pixel loop tests
// nothing, and four pixels blend at a time. Falls back to the reference
// where a sample would wrap around 32 bits.
template <int kLoop>
void FastSpan(const Figure& f, const SurfaceRecord& source, uint32_t* row, int32_t left, int32_t right,
              const PixelConstants& c, const SimdConstants& v) {
  using L = EffectLoop<kLoop>;
  int64_t first = std::max<int64_t>(0, int64_t{f.clip.left} - left);
  int64_t end = std::min<int64_t>(int64_t{right} - left, int64_t{f.clip.right} - left);
  if (first >= end) return;
  const int64_t magnitudeX = Magnitude(f.pixelX);
  const int64_t magnitudeY = Magnitude(f.pixelY);
  auto reach = [](int64_t start, int32_t sign, int64_t magnitude, int64_t j) {
    return start + sign * ((j * magnitude) >> 16);
  };
  for (int64_t j : {first, end - 1}) {
    const int64_t x = reach(f.walkX, f.pixelX.sign, magnitudeX, j);
    const int64_t y = reach(f.walkY, f.pixelY.sign, magnitudeY, j);
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
      ScalarSpan<kLoop>(f, source, row, left, right, c);
      return;
    }
  }
  KeepInside(first, end, f.walkX, f.pixelX.sign, magnitudeX, f.samples.left, f.samples.right);
  KeepInside(first, end, f.walkY, f.pixelY.sign, magnitudeY, f.samples.top, f.samples.bottom);
  if (first >= end) return;
  // Byte offsets of the walker's sample and of one whole unit of each axis;
  // only in-bounds samples become pointers.
  const int64_t origin = int64_t{f.walkY} * source.pitch + int64_t{f.walkX} * 4;
  const int64_t unitX = f.pixelX.sign * int64_t{4};
  const int64_t unitY = f.pixelY.sign * int64_t{source.pitch};
  int64_t sumX = first * magnitudeX;
  int64_t sumY = first * magnitudeY;
  auto sample = [&]() {
    const int64_t offset = origin + (sumX >> 16) * unitX + (sumY >> 16) * unitY;
    sumX += magnitudeX;
    sumY += magnitudeY;
    return *reinterpret_cast<const uint32_t*>(source.pixels + offset);
  };
  uint32_t* out = row + left + first;
  const int64_t count = end - first;
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint32_t s0 = sample(), s1 = sample(), s2 = sample(), s3 = sample();
    const __m128i s =
        _mm_setr_epi32(static_cast<int>(s0), static_cast<int>(s1), static_cast<int>(s2), static_cast<int>(s3));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     BlendPixels4<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(s, d, v));
  }
  for (; i < count; ++i) {
    out[i] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(sample(), out[i], c);
  }
}

template <bool kFast>
struct RotateRows {
  template <int kLoop>
  static void Run(Figure& f, const SurfaceRecord& source, const SurfaceRecord& dest, const PixelConstants& c,
                  const SimdConstants& v) {
    const Corner* k = f.corners;
    int32_t left = k[0].x;
    int32_t right = k[1].y == k[0].y ? k[1].x : k[0].x;
    DdaStep leftEdge = f.edges[0];
    DdaStep rightEdge = f.edges[1];
    WalkerPhase phase = f.phases[0];
    for (int64_t r = k[0].y; r < k[3].y; ++r) {
      if (r >= f.clip.bottom) return;
      if (r >= f.clip.top) {
        uint32_t* row = PixelAt(dest, 0, static_cast<int32_t>(r));
        if constexpr (kFast) {
          FastSpan<kLoop>(f, source, row, left, right, c, v);
        } else {
          ScalarSpan<kLoop>(f, source, row, left, right, c);
        }
      }
      if (r == k[2].y) {
        leftEdge = f.edges[2];
        phase = f.phases[1];
      }
      if (r == k[1].y) rightEdge = f.edges[3];
      Advance(f.walkX, phase.x);
      Advance(f.walkY, phase.y);
      Advance(left, leftEdge);
      Advance(right, rightEdge);
    }
  }
};

constexpr auto kRotateRows = EffectLoops<RotateRows<false>>();
constexpr auto kRotateFastRows = EffectLoops<RotateRows<true>>();

}  // namespace

int FxRotate(const BlitArgs& args) {
  if (!args.destRect || !args.sourceRect) return 1;
  const Rect& d = *args.destRect;
  if (d.left == d.right || d.top == d.bottom) return 1;
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  const Rect& s = *args.sourceRect;
  const int64_t width = int64_t{d.right} - d.left;
  const int64_t height = int64_t{d.bottom} - d.top;
  const int64_t sourceWidth = int64_t{s.right} - s.left;
  const int64_t sourceHeight = int64_t{s.bottom} - s.top;
  // An inverted destination and a source without pixels (the pivot and the
  // steps divide by its size) draw nothing; a mirrored source would reject
  // every sample anyway.
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 1;
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceWidth > INT32_MAX || sourceHeight > INT32_MAX) return 1;
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const auto sw = static_cast<int32_t>(sourceWidth), sh = static_cast<int32_t>(sourceHeight);

  const PixelConstants pc = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  const int32_t angle = args.params ? args.params[0] : 0;
  const int32_t c = CosFixed(angle), sn = SinFixed(angle);
  const int32_t px = WrapMul32(args.params ? args.params[1] : 0, w) / sw;
  const int32_t py = WrapMul32(args.params ? args.params[2] : 0, h) / sh;

  Figure f{};
  const int32_t offsetX[4] = {WrapSub32(0, px), WrapSub32(w, px), WrapSub32(0, px), WrapSub32(w, px)};
  const int32_t offsetY[4] = {WrapSub32(0, py), WrapSub32(0, py), WrapSub32(h, py), WrapSub32(h, py)};
  const int32_t pivotX = WrapAdd32(d.left, px), pivotY = WrapAdd32(d.top, py);
  for (int i = 0; i < 4; ++i) {
    // Divisions, truncating toward zero, not shifts.
    const int32_t turnedX = WrapSub32(WrapMul32(offsetX[i], c), WrapMul32(offsetY[i], sn)) / 65536;
    const int32_t turnedY = WrapAdd32(WrapMul32(offsetX[i], sn), WrapMul32(offsetY[i], c)) / 65536;
    f.corners[i] = {WrapAdd32(pivotX, turnedX), WrapAdd32(pivotY, turnedY), i};
  }
  SortCorners(f.corners);
  const Corner* k = f.corners;
  // The upper parts count exactly their height, the lower parts one row more.
  SetupDdaStep(f.edges[0], WrapSub32(k[2].x, k[0].x), WrapSub32(k[2].y, k[0].y));
  SetupDdaStep(f.edges[1], WrapSub32(k[1].x, k[0].x), WrapSub32(k[1].y, k[0].y));
  SetupDdaStep(f.edges[2], WrapSub32(k[3].x, k[2].x), WrapAdd32(WrapSub32(k[3].y, k[2].y), 1));
  SetupDdaStep(f.edges[3], WrapSub32(k[3].x, k[1].x), WrapAdd32(WrapSub32(k[3].y, k[1].y), 1));
  SetupWalker(f, s);
  SetupDdaStep(f.pixelX, WrapMul32(sw, c) / w, 65536);
  SetupDdaStep(f.pixelY, WrapSub32(0, WrapMul32(sh, sn) / h), 65536);
  // Samples only from the source rectangle and the source surface; writes
  // only inside the clip and the destination surface.
  f.samples = Intersect(s, SurfaceBounds(*source));
  f.clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  if (k[0].y >= k[3].y || IsEmpty(f.samples) || IsEmpty(f.clip)) return 1;
  const SimdConstants v = MakeSimdConstants(pc);
  // Drawing a surface onto itself keeps the reference's pixel order.
  const bool fast = ActiveRenderPath() == RenderPath::kFast && source->pixels != dest->pixels;
  (fast ? kRotateFastRows : kRotateRows)[LoopIndex(pc)](f, *source, *dest, pc, v);
  return 1;
}

}  // namespace emaki
