#include "render/fx_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "render/blit_unscaled.h"
#include "render/effect_loops.h"
#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

// Decays and running values are in 1/2048: 11 fraction bits.
constexpr int kDecayBits = 11;
constexpr int32_t kDecayOne = 1 << kDecayBits;

struct BlurLeadTable {
  int32_t leads[kBlurLeadCount] = {};
  int32_t built = 0;
};
BlurLeadTable g_leadTable;

void BuildLeadTable() {
  if (g_leadTable.built == kBlurLeadsBuilt) return;
  // Where a pass has kept two thirds of a step: ln(2/3) / ln(k / 2048)
  // columns, halved. ln(0) gives minus infinity and the lead 0.
  const double twoThirds = std::log(2.0 / 3.0);
  g_leadTable.leads[0] = 0;
  for (int k = 1; k < kBlurLeadCount; ++k) {
    const double columns = std::trunc(twoThirds / std::log(k / 2048.0));
    g_leadTable.leads[k] = static_cast<int32_t>(std::trunc(columns / 2.0));
  }
  g_leadTable.built = kBlurLeadsBuilt;
}

int32_t LimitDecay(int32_t decay) { return std::min(decay, kBlurMaxDecay); }

// A column's running value: lanes B, G, R, A in 1/2048 of a colour step,
// never negative and below 2048 * 256.
struct ScalarFilter {
  using Value = int32_t[4];
  int32_t k;
  static void Start(int32_t* acc, uint32_t pixel) {
    for (int lane = 0; lane < 4; ++lane) acc[lane] = Lane(pixel, lane) << kDecayBits;
  }
  void Step(int32_t* acc, uint32_t pixel) const {
    for (int lane = 0; lane < 4; ++lane)
      acc[lane] = ((k * acc[lane]) >> kDecayBits) + (kDecayOne - k) * Lane(pixel, lane);
  }
};

// The same step on the four lanes at once. With acc = 2048 hi + lo,
// (k acc) >> 11 is k hi + (k lo) >> 11 exactly, and every factor fits
// 16 bits: one multiply-add gives k hi + (2048 - k) p, another k lo.
struct SimdFilter {
  __m128i mix;  // per 32-bit lane: k low, 2048 - k high
  __m128i low;  // k low, 0 high
  explicit SimdFilter(int32_t k)
      : mix(_mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(kDecayOne - k) << 16) | static_cast<uint32_t>(k)))),
        low(_mm_set1_epi32(k)) {}
  static __m128i Bytes(uint32_t pixel) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), _mm_setzero_si128());
  }
  static __m128i Start(uint32_t pixel) {
    return _mm_slli_epi32(_mm_unpacklo_epi16(Bytes(pixel), _mm_setzero_si128()), kDecayBits);
  }
  __m128i Step(__m128i acc, uint32_t pixel) const {
    const __m128i pixelHigh = _mm_unpacklo_epi16(_mm_setzero_si128(), Bytes(pixel));
    const __m128i hi = _mm_srli_epi32(acc, kDecayBits);
    const __m128i lo = _mm_and_si128(acc, _mm_set1_epi32(kDecayOne - 1));
    const __m128i whole = _mm_madd_epi16(_mm_or_si128(hi, pixelHigh), mix);
    return _mm_add_epi32(whole, _mm_srli_epi32(_mm_madd_epi16(lo, low), kDecayBits));
  }
};

// What one row's filter needs: the source row from the first column read,
// the columns written, the span the two-way passes run over and its leads.
struct BlurRow {
  const uint32_t* source;
  int32_t width;
  int32_t span;
  int32_t forwardDecay, backwardDecay;
  int32_t forwardLead, backwardLead;
  int32_t* forward;   // 4 lanes a column
  int32_t* backward;  // 4 lanes a column
};

// The filters store their values in place of the buffers' first columns:
// pixel i lands at byte 4i, after entry i (at byte 16i) was read.
uint32_t* Blurred(const BlurRow& r) { return reinterpret_cast<uint32_t*>(r.forward); }

uint32_t PackLanes(const int32_t* lanes, int shift) {
  uint32_t pixel = 0;
  for (int lane = 0; lane < 4; ++lane) pixel |= static_cast<uint32_t>(lanes[lane] >> shift) << (8 * lane);
  return pixel;
}

uint32_t PackLanes(__m128i lanes) {
  const __m128i words = _mm_packs_epi32(lanes, lanes);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

int32_t* Entry(int32_t* buffer, int32_t i) { return buffer + 4 * static_cast<ptrdiff_t>(i); }

// Layout 1: left to right only.
template <bool kFast>
void ForwardRow(const BlurRow& r) {
  const uint32_t* s = r.source;
  if constexpr (kFast) {
    const SimdFilter f(r.forwardDecay);
    __m128i acc = SimdFilter::Start(s[0]);
    for (int32_t i = 0; i < r.width; ++i) {
      acc = f.Step(acc, s[i]);
      Blurred(r)[i] = PackLanes(_mm_srli_epi32(acc, kDecayBits));
    }
  } else {
    const ScalarFilter f{r.forwardDecay};
    int32_t acc[4];
    ScalarFilter::Start(acc, s[0]);
    for (int32_t i = 0; i < r.width; ++i) {
      f.Step(acc, s[i]);
      Blurred(r)[i] = PackLanes(acc, kDecayBits);
    }
  }
}

// Layout 2: right to left only; the values are kept until the row is done,
// since pixel i would overwrite entries still to be read.
template <bool kFast>
void BackwardRow(const BlurRow& r) {
  const uint32_t* s = r.source;
  if constexpr (kFast) {
    const SimdFilter f(r.backwardDecay);
    __m128i acc = SimdFilter::Start(s[r.width - 1]);
    for (int32_t i = r.width - 1; i >= 0; --i) {
      acc = f.Step(acc, s[i]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Entry(r.backward, i)), acc);
    }
    for (int32_t i = 0; i < r.width; ++i) {
      const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Entry(r.backward, i)));
      Blurred(r)[i] = PackLanes(_mm_srli_epi32(value, kDecayBits));
    }
  } else {
    const ScalarFilter f{r.backwardDecay};
    int32_t acc[4];
    ScalarFilter::Start(acc, s[r.width - 1]);
    for (int32_t i = r.width - 1; i >= 0; --i) {
      f.Step(acc, s[i]);
      std::copy(acc, acc + 4, Entry(r.backward, i));
    }
    for (int32_t i = 0; i < r.width; ++i) Blurred(r)[i] = PackLanes(Entry(r.backward, i), kDecayBits);
  }
}

// Layout 3: both passes over the span, each storing its value a lead of
// columns behind the one it has just read; the two are averaged.
template <bool kFast>
void BothWaysRow(const BlurRow& r) {
  const uint32_t* s = r.source;
  const int32_t span = r.span, n = r.forwardLead, m = r.backwardLead;
  if constexpr (kFast) {
    auto store = [](int32_t* buffer, int32_t i, __m128i acc) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Entry(buffer, i)), acc);
    };
    const SimdFilter f(r.forwardDecay), b(r.backwardDecay);
    __m128i ahead = SimdFilter::Start(s[0]), back = SimdFilter::Start(s[span - 1]);
    // Each step waits for the one before: the two passes run side by side.
    int32_t j = n, k = span - 1 - m;
    for (; j < span && k >= 0; ++j, --k) {
      store(r.forward, j - n, ahead = f.Step(ahead, s[j]));
      store(r.backward, k + m, back = b.Step(back, s[k]));
    }
    for (; j < span; ++j) store(r.forward, j - n, ahead = f.Step(ahead, s[j]));
    for (; k >= 0; --k) store(r.backward, k + m, back = b.Step(back, s[k]));
    for (int32_t t = 0; t < n; ++t) store(r.forward, span - n + t, ahead = f.Step(ahead, s[span - 1]));
    for (int32_t t = m - 1; t >= 0; --t) store(r.backward, t, back = b.Step(back, s[0]));
    for (int32_t i = 0; i < r.width; ++i) {
      const __m128i sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Entry(r.forward, i))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Entry(r.backward, i))));
      Blurred(r)[i] = PackLanes(_mm_srli_epi32(sum, kDecayBits + 1));
    }
  } else {
    const ScalarFilter f{r.forwardDecay}, b{r.backwardDecay};
    int32_t acc[4];
    ScalarFilter::Start(acc, s[0]);
    auto store = [&](int32_t* buffer, int32_t i) { std::copy(acc, acc + 4, Entry(buffer, i)); };
    for (int32_t j = n; j < span; ++j) f.Step(acc, s[j]), store(r.forward, j - n);
    for (int32_t t = 0; t < n; ++t) f.Step(acc, s[span - 1]), store(r.forward, span - n + t);
    ScalarFilter::Start(acc, s[span - 1]);
    for (int32_t j = span - 1 - m; j >= 0; --j) b.Step(acc, s[j]), store(r.backward, j + m);
    for (int32_t t = m - 1; t >= 0; --t) b.Step(acc, s[0]), store(r.backward, t);
    for (int32_t i = 0; i < r.width; ++i) {
      int32_t sum[4];
      for (int lane = 0; lane < 4; ++lane) sum[lane] = Entry(r.forward, i)[lane] + Entry(r.backward, i)[lane];
      Blurred(r)[i] = PackLanes(sum, kDecayBits + 1);
    }
  }
}

// Two rows at once, each chain of steps waiting only on itself. The buffers
// hold twice the columns then; the second row's pixels are returned.
// One-way layouts keep no accumulators: the second row's pixels go to the
// backward buffer.
template <int kDirection>
const uint32_t* OneWayRowPair(const BlurRow& r, const uint32_t* second) {
  const uint32_t* first = r.source;
  uint32_t* firstOut = Blurred(r);
  auto* secondOut = reinterpret_cast<uint32_t*>(r.backward);
  const bool forward = kDirection > 0;
  const SimdFilter f(forward ? r.forwardDecay : r.backwardDecay);
  const int32_t start = forward ? 0 : r.width - 1;
  __m128i a = SimdFilter::Start(first[start]), b = SimdFilter::Start(second[start]);
  for (int32_t n = 0, i = start; n < r.width; ++n, i += kDirection) {
    a = f.Step(a, first[i]);
    b = f.Step(b, second[i]);
    firstOut[i] = PackLanes(_mm_srli_epi32(a, kDecayBits));
    secondOut[i] = PackLanes(_mm_srli_epi32(b, kDecayBits));
  }
  return secondOut;
}

// Both ways: four chains, the second row's entries a span further on.
const uint32_t* BothWaysRowPair(const BlurRow& r, const uint32_t* second) {
  const int32_t span = r.span, n = r.forwardLead, m = r.backwardLead;
  const uint32_t* s[2] = {r.source, second};
  int32_t* forward[2] = {r.forward, r.forward + 4 * static_cast<ptrdiff_t>(span)};
  int32_t* backward[2] = {r.backward, r.backward + 4 * static_cast<ptrdiff_t>(span)};
  auto store = [](int32_t* buffer, int32_t i, __m128i acc) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Entry(buffer, i)), acc);
  };
  const SimdFilter f(r.forwardDecay), b(r.backwardDecay);
  __m128i ahead[2], back[2];
  for (int row = 0; row < 2; ++row) {
    ahead[row] = SimdFilter::Start(s[row][0]);
    back[row] = SimdFilter::Start(s[row][span - 1]);
  }
  int32_t j = n, k = span - 1 - m;
  for (; j < span && k >= 0; ++j, --k) {
    for (int row = 0; row < 2; ++row) {
      store(forward[row], j - n, ahead[row] = f.Step(ahead[row], s[row][j]));
      store(backward[row], k + m, back[row] = b.Step(back[row], s[row][k]));
    }
  }
  for (; j < span; ++j)
    for (int row = 0; row < 2; ++row) store(forward[row], j - n, ahead[row] = f.Step(ahead[row], s[row][j]));
  for (; k >= 0; --k)
    for (int row = 0; row < 2; ++row) store(backward[row], k + m, back[row] = b.Step(back[row], s[row][k]));
  for (int32_t t = 0; t < n; ++t)
    for (int row = 0; row < 2; ++row)
      store(forward[row], span - n + t, ahead[row] = f.Step(ahead[row], s[row][span - 1]));
  for (int32_t t = m - 1; t >= 0; --t)
    for (int row = 0; row < 2; ++row) store(backward[row], t, back[row] = b.Step(back[row], s[row][0]));
  for (int row = 0; row < 2; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(forward[row]);
    for (int32_t i = 0; i < r.width; ++i) {
      const __m128i sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Entry(forward[row], i))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Entry(backward[row], i))));
      out[i] = PackLanes(_mm_srli_epi32(sum, kDecayBits + 1));
    }
  }
  return reinterpret_cast<const uint32_t*>(forward[1]);
}

using RowFilter = void (*)(const BlurRow&);
using RowPairFilter = const uint32_t* (*)(const BlurRow&, const uint32_t* second);
constexpr RowPairFilter kPairFilters[3] = {&OneWayRowPair<1>, &OneWayRowPair<-1>, &BothWaysRowPair};
constexpr RowFilter kFilters[2][3] = {{&ForwardRow<false>, &BackwardRow<false>, &BothWaysRow<false>},
                                      {&ForwardRow<true>, &BackwardRow<true>, &BothWaysRow<true>}};

// The blurred pixel over the destination. The alpha lane is 255 with
// constant alpha; the weight is that lane times (alpha + 1), shifted by 8.
template <bool kConstantAlpha, int kMode, bool kTone>
uint32_t ComposeScalar(uint32_t blurred, uint32_t dest, const PixelConstants& c) {
  int s[4];
  for (int lane = 0; lane < 4; ++lane) s[lane] = Lane(blurred, lane);
  if constexpr (kConstantAlpha) s[3] = 255;
  if constexpr (kTone) {
    for (int lane = 0; lane < 4; ++lane) s[lane] = ClampByte(((s[lane] * c.toneFactor[lane]) >> 7) + c.colourAdd[lane]);
  }
  const int a = (s[3] * (c.alpha + 1)) >> 8;
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int d = Lane(dest, lane);
    int v;
    if constexpr (kMode == kBlendAdd) {
      v = d + Weigh(s[lane], a);
    } else if constexpr (kMode == kBlendSubtract) {
      v = d - Weigh(s[lane], a);
    } else {
      v = Weigh(s[lane], a) + Weigh(d, 255 - a);
    }
    result |= static_cast<uint32_t>(ClampByte(v)) << (8 * lane);
  }
  return result;
}

// Two pixels in 16-bit lanes.
template <int kMode, bool kTone>
__m128i ComposeLanes(__m128i s, __m128i d, const SimdConstants& v) {
  if constexpr (kTone) {
    s = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, v.toneFactor), 7), v.colourAdd);
    s = _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(255));
  }
  // The alpha lane times (alpha + 1) is at most 65280: exact unsigned.
  const __m128i e = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(e, v.alphaPlusOne), 8);
  const __m128i sourceFactor = _mm_srli_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), 1);
  const __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(s, sourceFactor), 7);
  if constexpr (kMode == kBlendAdd) return _mm_add_epi16(d, weighted);
  if constexpr (kMode == kBlendSubtract) return _mm_sub_epi16(d, weighted);
  // (256 - a) >> 1 is 128 - ((a + 1) >> 1).
  const __m128i destFactor = _mm_sub_epi16(_mm_set1_epi16(128), sourceFactor);
  return _mm_add_epi16(weighted, _mm_srli_epi16(_mm_mullo_epi16(d, destFactor), 7));
}

template <bool kConstantAlpha, int kMode, bool kTone>
__m128i Compose4(__m128i s, __m128i d, const SimdConstants& v) {
  if constexpr (kConstantAlpha) s = _mm_or_si128(s, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  // Opaque at full weight: the blurred pixel itself.
  if constexpr (kConstantAlpha && kMode == kBlendOpaque && !kTone) return s;
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = ComposeLanes<kMode, kTone>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), v);
  const __m128i high = ComposeLanes<kMode, kTone>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), v);
  return _mm_packus_epi16(low, high);
}

using ComposeRow = void (*)(uint32_t* dest, const uint32_t* blurred, int32_t width, const PixelConstants& c,
                            const SimdConstants& v);

template <bool kFast>
struct ComposeRows {
  template <int kLoop>
  static void Run(uint32_t* dest, const uint32_t* blurred, int32_t width, const PixelConstants& c,
                  const SimdConstants& v) {
    using L = EffectLoop<kLoop>;
    int32_t x = 0;
    if constexpr (kFast) {
      for (; x + 4 <= width; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blurred + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x),
                         Compose4<L::kConstantAlpha, L::kMode, L::kTone>(s, d, v));
      }
    }
    for (; x < width; ++x) dest[x] = ComposeScalar<L::kConstantAlpha, L::kMode, L::kTone>(blurred[x], dest[x], c);
  }
};

// The blur never keys, so only the first 16 of the 32 loops are in use.
constexpr auto kScalarCompose = EffectLoops<ComposeRows<false>>();
constexpr auto kFastCompose = EffectLoops<ComposeRows<true>>();

struct FreeOnExit {
  void* block;
  ~FreeOnExit() { std::free(block); }
};

}  // namespace

int32_t BlurLead(int32_t decay) {
  BuildLeadTable();
  return g_leadTable.leads[std::clamp(decay, 0, kBlurMaxDecay)];
}

int FxBlur(const BlitArgs& args) {
  const int32_t forwardDecay = args.params ? args.params[1] : 0;
  const int32_t backwardDecay = args.params ? args.params[2] : 0;
  if (forwardDecay <= 0 && backwardDecay <= 0) {
    BlitArgs plain = args;
    plain.colourKey = kNoColourKey;
    return BlitUnscaled(plain);
  }
  BuildLeadTable();
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  if (!args.sourceRect || !args.destRect) return 1;

  Rect sourceRect = *args.sourceRect;
  Rect destRect{args.destRect->left, args.destRect->top,
                WrapAdd32(args.destRect->left, WrapSub32(sourceRect.right, sourceRect.left)),
                WrapAdd32(args.destRect->top, WrapSub32(sourceRect.bottom, sourceRect.top))};
  if (args.sourceClip && !ClipRectPair(destRect, sourceRect, args.sourceClip)) return 1;
  const Rect clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  if (IsEmpty(clip)) return 1;
  if (!ClipRectPair(sourceRect, destRect, &clip)) return 1;
  // Every read stays inside the source surface, whatever the clips said.
  const Rect sourceBounds = SurfaceBounds(*source);
  if (!ClipRectPair(destRect, sourceRect, &sourceBounds)) return 1;
  const int32_t width = destRect.right - destRect.left;
  if (width <= 0 || sourceRect.right - sourceRect.left != width ||
      sourceRect.bottom - sourceRect.top != destRect.bottom - destRect.top) {
    return 1;
  }

  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, kNoColourKey);
  const SimdConstants v = MakeSimdConstants(c);
  const int32_t spanColumns = clip.right - clip.left;
  const bool fast = ActiveRenderPath() == RenderPath::kFast;
  // Rows in pairs read the next source row before this one is written.
  const bool pairs = fast && source->pixels != dest->pixels;
  const size_t columns = static_cast<size_t>(spanColumns) * (pairs ? 2 : 1);
  auto* forward = static_cast<int32_t*>(std::calloc(columns, 16));
  if (!forward) return 0;
  const FreeOnExit freeForward{forward};
  auto* backward = static_cast<int32_t*>(std::calloc(columns, 16));
  if (!backward) return 0;
  const FreeOnExit freeBackward{backward};

  BlurRow row{};
  row.width = width;
  row.forwardDecay = LimitDecay(forwardDecay);
  row.backwardDecay = LimitDecay(backwardDecay);
  row.forward = forward;
  row.backward = backward;
  int layout = 2;
  if (backwardDecay <= 0) layout = 0;
  if (forwardDecay <= 0) layout = 1;
  // Both ways: over the clip's whole span for a layer that starts at its
  // left edge and whose source row is that long, else over the drawn
  // columns alone.
  const bool wholeSpan = destRect.left == clip.left && int64_t{sourceRect.left} + spanColumns <= int64_t{source->width};
  row.span = wholeSpan ? spanColumns : width;
  if (layout == 2) {
    row.forwardLead = std::min(g_leadTable.leads[row.forwardDecay], row.span - 1);
    row.backwardLead = std::min(g_leadTable.leads[row.backwardDecay], row.span - 1);
  }
  const RowFilter filter = kFilters[fast ? 1 : 0][layout];
  const ComposeRow compose =
      (fast ? kFastCompose : kScalarCompose)[LoopIndex(false, c.constantAlpha, c.mode, c.toneOn)];
  // Drawing a surface onto itself: each row is read whole before any of it
  // is written, and rows go one at a time, so both paths see the same pixels.
  auto sourceRow = [&](int32_t y) { return PixelAt(*source, sourceRect.left, sourceRect.top + (y - destRect.top)); };
  for (int32_t y = destRect.top; y < destRect.bottom; ++y) {
    row.source = sourceRow(y);
    if (pairs && y + 1 < destRect.bottom) {
      const uint32_t* second = kPairFilters[layout](row, sourceRow(y + 1));
      compose(PixelAt(*dest, destRect.left, y), Blurred(row), width, c, v);
      ++y;
      compose(PixelAt(*dest, destRect.left, y), second, width, c, v);
      continue;
    }
    filter(row);
    compose(PixelAt(*dest, destRect.left, y), Blurred(row), width, c, v);
  }
  return 1;
}

}  // namespace emaki
