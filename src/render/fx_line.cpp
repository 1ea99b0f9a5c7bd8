#include "render/fx_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "effects/effect_slots.h"
#include "render/effect_loops.h"
#include "render/effect_param_slots.h"
#include "script/fixed_math.h"

namespace emaki {
namespace {

// Geometry past this many pixels is not drawn, so every coordinate, row
// count and coverage value fits 32 bits with room for the steppers.
constexpr int64_t kLineReach = int64_t{1} << 24;
constexpr int64_t kCoverageReach = int64_t{1} << 30;

// q / 65536 rounded to the nearest integer, halves away from zero.
int64_t RoundFixed(int64_t q) { return q >= 0 ? (q + 32768) >> 16 : -((-q + 32768) >> 16); }

inline void Step(int64_t& position, DdaStep& step) {
  position += step.whole;
  step.accumulator += step.fraction;
  if (step.accumulator > 0xFFFF) {
    step.accumulator -= 0x10000;
    position += step.sign;
  }
}

// n steps at once: every step carries at most once, so the carries are the
// whole 65536s in the summed fractions.
inline void StepMany(int64_t& position, DdaStep& step, int64_t n) {
  if (n <= 0) return;
  const int64_t sum = step.accumulator + n * int64_t{step.fraction};
  position += n * step.whole + step.sign * (sum >> 16);
  step.accumulator = static_cast<int32_t>(sum & 0xFFFF);
}

struct Corner {
  int64_t x, y;
  int32_t a, t;  // across and along coverage coordinates, 1/16 pixel
};

// One edge of a chain, stepped a row at a time; the left chain also carries
// the coverage coordinates.
struct ChainEdge {
  DdaStep x, a, t;
};

ChainEdge EdgeBetween(const Corner& from, const Corner& to, int64_t rows) {
  ChainEdge e;
  const auto r = static_cast<int32_t>(rows);
  SetupDdaStep(e.x, static_cast<int32_t>(to.x - from.x), r);
  SetupDdaStep(e.a, to.a - from.a, r);
  SetupDdaStep(e.t, to.t - from.t, r);
  return e;
}

struct Chain {
  int64_t x, a, t;
  ChainEdge edge;
  ChainEdge next;
  int64_t switchRow;  // after this row the chain follows `next`

  void Advance() {
    Step(x, edge.x);
    Step(a, edge.a);
    Step(t, edge.t);
  }
  void AdvanceMany(int64_t n) {
    StepMany(x, edge.x, n);
    StepMany(a, edge.a, n);
    StepMany(t, edge.t, n);
  }
  void SwitchAt(int64_t row) {
    if (row == switchRow) edge = next;
  }
};

// Coverage 0..255 of a pixel at across a and along t.
struct Coverage {
  int64_t across;  // 16 W
  int64_t farLimit;

  int At(int64_t a, int64_t t) const {
    if (a < 0 || t < 16 || t >= farLimit) return 0;
    if (a < 16) return static_cast<int>(255 * a / 16);
    if (a < across) return 255;
    if (a < across + 16) return static_cast<int>(255 * (across + 16 - a) / 16);
    return 0;
  }
};

// The blend of the line colour: both weights as factors (w + 1) >> 1 in 16-bit
// lanes; products keep their low 16 bits and the sums saturate, as four
// 16-bit MMX lanes do.
struct LineBlend {
  int64_t alpha;
  int64_t destWeightB;  // lane B of the destination weights
  int colour[4];
  int add[4];
  __m128i colourLanes;  // the colour twice, in 16-bit lanes
  __m128i addLanes;

  // The two weights of a coverage as factors (w + 1) >> 1, cut to 16 bits.
  int SourceFactor(int cov) const { return WrapShort(static_cast<int>(Low32((cov * alpha / 255 + 1) >> 1))); }
  int DestFactor(int cov) const {
    return WrapShort(static_cast<int>(Low32((255 - (255 - destWeightB) * cov / 255 + 1) >> 1)));
  }

  uint32_t Apply(uint32_t dest, int cov) const {
    const int sourceFactor = SourceFactor(cov);
    const int destFactor = DestFactor(cov);
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
      const int d = static_cast<int>((dest >> (8 * lane)) & 0xFF);
      const int s = WrapShort(colour[lane] * sourceFactor) >> 7;
      const int t = WrapShort(d * destFactor) >> 7;
      const int sum = SaturateShort(SaturateShort(s + t) + add[lane]);
      out |= static_cast<uint32_t>(ClampByte(sum)) << (8 * lane);
    }
    return out;
  }

  // Two pixels in 16-bit lanes with their factors spread over their lanes.
  __m128i Lanes(__m128i dest, __m128i sourceFactors, __m128i destFactors) const {
    const __m128i s = _mm_srai_epi16(_mm_mullo_epi16(colourLanes, sourceFactors), 7);
    const __m128i t = _mm_srai_epi16(_mm_mullo_epi16(dest, destFactors), 7);
    return _mm_adds_epi16(_mm_adds_epi16(s, t), addLanes);
  }

  // Four pixels at the coverages given.
  __m128i Apply4(__m128i dest, const int (&cov)[4]) const {
    auto spread = [](int first, int second) {
      return _mm_setr_epi16(static_cast<short>(first), static_cast<short>(first), static_cast<short>(first),
                            static_cast<short>(first), static_cast<short>(second), static_cast<short>(second),
                            static_cast<short>(second), static_cast<short>(second));
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = Lanes(_mm_unpacklo_epi8(dest, zero), spread(SourceFactor(cov[0]), SourceFactor(cov[1])),
                              spread(DestFactor(cov[0]), DestFactor(cov[1])));
    const __m128i high = Lanes(_mm_unpackhi_epi8(dest, zero), spread(SourceFactor(cov[2]), SourceFactor(cov[3])),
                               spread(DestFactor(cov[2]), DestFactor(cov[3])));
    return _mm_packus_epi16(low, high);
  }
};

LineBlend MakeLineBlend(const BlitArgs& args, uint32_t colour) {
  LineBlend b{};
  b.destWeightB = args.destWeights ? args.destWeights[0] : 0;
  const DrawObject* object = CurrentDrawObject();
  if (object) {
    const int mode = object->blendMode;
    const int64_t k = mode == kBlendOpaque ? 255 : (mode == kBlendSubtract ? -255 : ClampByte(object->alpha));
    b.alpha = ClampByte(object->toneLevel) * k / 255;
  } else {
    const int sourceWeightB = args.sourceWeights ? args.sourceWeights[0] : 0;
    b.alpha = b.destWeightB == 255 ? sourceWeightB : 255 - b.destWeightB;
  }
  for (int lane = 0; lane < 4; ++lane) {
    b.colour[lane] = static_cast<int>((colour >> (8 * lane)) & 0xFF);
    b.add[lane] = args.colourAdd ? static_cast<int16_t>(static_cast<uint32_t>(args.colourAdd[lane]) & 0xFFFF) : 0;
  }
  auto twice = [](const int(&v)[4]) {
    return _mm_setr_epi16(static_cast<short>(v[0]), static_cast<short>(v[1]), static_cast<short>(v[2]),
                          static_cast<short>(v[3]), static_cast<short>(v[0]), static_cast<short>(v[1]),
                          static_cast<short>(v[2]), static_cast<short>(v[3]));
  };
  b.colourLanes = twice(b.colour);
  b.addLanes = twice(b.add);
  return b;
}

bool WithinReach(int64_t v) { return v >= -kLineReach && v <= kLineReach; }

}  // namespace

void DrawLineSegment(const BlitArgs& args, const LineSegment& s) {
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return;
  const int64_t w = s.width, e0 = s.before, e1 = s.after;
  if (!WithinReach(w) || !WithinReach(e0) || !WithinReach(e1)) return;
  const int64_t dx = int64_t{s.x1} - s.x0, dy = int64_t{s.y1} - s.y0;
  // Ends further apart than this put a corner out of reach anyway.
  if (dx < -4 * kLineReach || dx > 4 * kLineReach || dy < -4 * kLineReach || dy > 4 * kLineReach) return;
  // 64 bits: dx * dx and dy << 20 overflow 32 for long lines.
  const auto length = static_cast<int64_t>(16.0 * std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  if (w < 1 || length < 1 || length + e0 + e1 < 1) return;
  const int64_t sx = dy * (int64_t{1} << 20) / length;
  const int64_t sy = -dx * (int64_t{1} << 20) / length;

  const int64_t vmin = -1 - (8 * w) / 16;
  const int64_t vmax = ((w + 2) * 16 - 8 * w) / 16 - 1;
  const int64_t umin = -e0 - 1;
  const int64_t umax = ((e1 + 2) * 16 + length) / 16 - 1;
  const int64_t acrossSpan = (w + 2) * 16;
  const int64_t alongSpan = (e0 + e1 + 2) * 16 + length;
  if (alongSpan < -kCoverageReach || alongSpan > kCoverageReach) return;

  // Corner (i, j): u = i ? umax : umin, v = j ? vmax : vmin.
  Corner corners[2][2];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const int64_t u = i ? umax : umin, v = j ? vmax : vmin;
      Corner& c = corners[i][j];
      c.x = s.x0 + RoundFixed(sx * v - sy * u);
      c.y = s.y0 + RoundFixed(sy * v + sx * u);
      if (!WithinReach(c.x) || !WithinReach(c.y)) return;
      c.a = static_cast<int32_t>(j ? acrossSpan : 0);
      c.t = static_cast<int32_t>(i ? alongSpan : 0);
    }
  }
  // The top corner: smallest y, then smallest x.
  int ti = 0, tj = 0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const Corner& c = corners[i][j];
      const Corner& best = corners[ti][tj];
      if (c.y < best.y || (c.y == best.y && c.x < best.x)) ti = i, tj = j;
    }
  }
  const Corner& top = corners[ti][tj];
  const Corner& bottom = corners[1 - ti][1 - tj];
  const Corner* first = &corners[1 - ti][tj];
  const Corner* second = &corners[ti][1 - tj];
  const int64_t cross = (first->x - top.x) * (second->y - top.y) - (first->y - top.y) * (second->x - top.x);
  if (cross > 0) std::swap(first, second);
  const Corner& leftMid = *first;
  const Corner& rightMid = *second;

  Chain left{top.x,
             top.a,
             top.t,
             EdgeBetween(top, leftMid, leftMid.y - top.y),
             EdgeBetween(leftMid, bottom, bottom.y - leftMid.y + 1),
             leftMid.y};
  Chain right{rightMid.y == top.y ? rightMid.x : top.x,
              0,
              0,
              EdgeBetween(top, rightMid, rightMid.y - top.y),
              EdgeBetween(rightMid, bottom, bottom.y - rightMid.y + 1),
              rightMid.y};

  // Per-pixel steps of the coverage coordinates to the right, in 16.16.
  DdaStep acrossStep, alongStep;
  SetupDdaStep(acrossStep, ClampToInt32(sx * acrossSpan / (vmax - vmin)), 65536);
  SetupDdaStep(alongStep, umax == umin ? 0 : ClampToInt32(-sy * alongSpan / (umax - umin)), 65536);

  // The far end keeps its one-pixel margin: the limit scales the length
  // once more and so lies past the figure for any real segment.
  const Coverage coverage{16 * w, (length + e0 + e1 + 1) * 16};
  const LineBlend blend = MakeLineBlend(args, s.colour);
  const bool fast = ActiveRenderPath() == RenderPath::kFast;
  const Rect clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  if (IsEmpty(clip)) return;

  int64_t y = top.y;
  // Rows above the clip are stepped in runs between the chains' switches.
  while (y < bottom.y && y < clip.top) {
    int64_t target = std::min<int64_t>(clip.top, bottom.y);
    if (left.switchRow >= y) target = std::min(target, left.switchRow);
    if (right.switchRow >= y) target = std::min(target, right.switchRow);
    if (target > y) {
      left.AdvanceMany(target - y);
      right.AdvanceMany(target - y);
      y = target;
      continue;
    }
    left.SwitchAt(y);
    right.SwitchAt(y);
    left.Advance();
    right.Advance();
    ++y;
  }
  for (; y < bottom.y && y < clip.bottom; ++y) {
    int64_t a = left.a;
    int64_t t = left.t;
    const DdaStep& edgeX = left.edge.x;
    if (left.edge.a.sign == 0 && edgeX.whole == 0) {
      const int64_t q = (int64_t{edgeX.accumulator} * 16) >> 16;
      const bool opposite = edgeX.sign != 0 && edgeX.sign == -acrossStep.sign;
      a += opposite ? q : -q;
    }
    DdaStep stepA = acrossStep, stepT = alongStep;
    const int64_t from = std::max<int64_t>(left.x, clip.left);
    const int64_t to = std::min<int64_t>(right.x + 1, clip.right);
    if (from < to) {
      StepMany(a, stepA, from - left.x);
      StepMany(t, stepT, from - left.x);
      uint32_t* row = PixelAt(*dest, 0, static_cast<int32_t>(y));
      int64_t x = from;
      if (fast) {
        // Coverage stays per pixel; the blend takes four pixels at a time.
        for (; x + 4 <= to; x += 4) {
          int cov[4];
          for (int& c : cov) {
            c = coverage.At(a, t);
            Step(a, stepA);
            Step(t, stepT);
          }
          uint32_t* out = row + x;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                           blend.Apply4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out)), cov));
        }
      }
      for (; x < to; ++x) {
        row[x] = blend.Apply(row[x], coverage.At(a, t));
        Step(a, stepA);
        Step(t, stepT);
      }
    }
    left.SwitchAt(y);
    right.SwitchAt(y);
    left.Advance();
    right.Advance();
  }
}

int FxLine(const BlitArgs& args) {
  if (!DrawableSurface(args.destSurface)) return 0;
  if (!args.params) return 1;
  const int32_t* p = args.params;
  DrawLineSegment(args, {static_cast<uint32_t>(p[0]), p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
  return 1;
}

int FxPolyline(const BlitArgs& args) {
  if (!args.params) return 1;
  const int32_t* p = args.params;
  const EffectSlotBlock block = EffectSlotData(p[0]);
  if (!block.data) return 1;
  const int64_t points = block.size / kPolylinePointBytes;
  const int64_t firstPoint = std::max<int64_t>(p[1], 0);
  const int64_t endPoint = std::min<int64_t>(int64_t{p[1]} + p[2], points);
  const DrawObject* object = CurrentDrawObject();
  const float scaleX = object ? object->scaleX : 1.0f, scaleY = object ? object->scaleY : 1.0f;
  const int32_t posX = object ? object->posX : 0, posY = object ? object->posY : 0;
  const int32_t cos = CosFixed(p[3]), sin = SinFixed(p[3]);

  int32_t segment[kEffectParamCount - 1] = {p[4], 0, 0, 0, 0, p[5], p[6], p[7]};
  BlitArgs segmentArgs = args;
  segmentArgs.params = segment;
  bool penDown = false;
  int32_t penX = 0, penY = 0;
  for (int64_t i = firstPoint; i < endPoint; ++i) {
    const uint8_t* point = block.data + i * kPolylinePointBytes;
    uint32_t flags = 0;
    float x = 0, y = 0;
    std::memcpy(&flags, point, 4);
    std::memcpy(&x, point + 4, 4);
    std::memcpy(&y, point + 8, 4);
    if (flags & kPointIgnored) continue;
    const int32_t px = TruncToInt32(x * scaleX), py = TruncToInt32(y * scaleY);
    const int32_t destX = WrapAdd32(posX, WrapSub32(WrapMul32(px, cos), WrapMul32(py, sin)) >> 16);
    const int32_t destY = WrapAdd32(posY, WrapAdd32(WrapMul32(px, sin), WrapMul32(py, cos)) >> 16);
    if (penDown) {
      segment[1] = penX;
      segment[2] = penY;
      segment[3] = destX;
      segment[4] = destY;
      CallRenderEntry(kLineEntry, segmentArgs);
    }
    penX = destX;
    penY = destY;
    if (penDown && (flags & kPointEnds)) break;
    penDown = true;
  }
  return 1;
}

}  // namespace emaki
