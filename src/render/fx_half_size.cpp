#include "render/fx_half_size.h"

#include <array>
#include <vector>

#include "render/blit_unscaled.h"
#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

int32_t g_textSmoothingOff = 0;

// A pixel's four bytes spread into 16-bit lanes of one word and back.
uint64_t Widen(uint32_t pixel) {
  uint64_t lanes = 0;
  for (int lane = 0; lane < 4; ++lane) lanes |= static_cast<uint64_t>((pixel >> (8 * lane)) & 0xFF) << (16 * lane);
  return lanes;
}
uint32_t Narrow(uint64_t lanes) {
  uint32_t pixel = 0;
  for (int lane = 0; lane < 4; ++lane) pixel |= static_cast<uint32_t>((lanes >> (16 * lane)) & 0xFF) << (8 * lane);
  return pixel;
}

void HalfSizeRowScalar(uint32_t* out, const uint32_t* upper, const uint32_t* lower, int32_t width, uint32_t key) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t block[4] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
    out[x] = HalfSizePixel(out[x], block, key);
  }
}

// Four source pixels with alpha forced, each one equal to the key replaced
// by the destination pixel it falls on: a left-out pixel is a quarter of
// the destination, and four of them leave it as it was.
inline __m128i KeptOrDest(__m128i pixels, __m128i dest, __m128i key) {
  const __m128i forced = _mm_or_si128(pixels, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  const __m128i keyed = _mm_cmpeq_epi32(forced, key);
  return _mm_or_si128(_mm_and_si128(keyed, dest), _mm_andnot_si128(keyed, forced));
}

// The averages of two blocks, from two pixels of each row, in 16-bit lanes.
inline __m128i BlockAverages2(__m128i upper, __m128i lower) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero));
  const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero));
  const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
  return _mm_srli_epi16(sums, 2);
}

// Four destination pixels a turn; every lane sum is at most 1020, so the
// 16-bit lanes hold it and the pack after the shift is exact.
void HalfSizeRowFast(uint32_t* out, const uint32_t* upper, const uint32_t* lower, int32_t width, uint32_t colourKey) {
  const __m128i key = _mm_set1_epi32(static_cast<int>(colourKey));
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    const __m128i destLow = _mm_unpacklo_epi32(dest, dest);
    const __m128i destHigh = _mm_unpackhi_epi32(dest, dest);
    auto row = [&](const uint32_t* from, int at, __m128i d) {
      return KeptOrDest(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * x + at)), d, key);
    };
    const __m128i low = BlockAverages2(row(upper, 0, destLow), row(lower, 0, destLow));
    const __m128i high = BlockAverages2(row(upper, 4, destHigh), row(lower, 4, destHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
  HalfSizeRowScalar(out + x, upper + 2 * x, lower + 2 * x, width - x, colourKey);
}

// What a source area halves to, dest aside: per destination pixel, the
// lane sums of its kept block pixels (at most 1020, bits 0 to 9) and how
// many of the four were left out (bits 12 to 14 of every lane). The pixel
// drawn is then (sums + left out x destination) / 4 lane by lane, which is
// HalfSizePixel's result whatever the destination holds. A plan holds
// while its source's write generation does: a message window's text is
// halved once, not on every frame the page redraws it.
struct HalfSizePlan {
  const SurfaceRecord* source = nullptr;
  uint64_t generation = 0;
  int32_t originX = 0, originY = 0, width = 0, height = 0;
  uint32_t colourKey = 0;
  uint64_t lastUse = 0;
  std::vector<uint64_t> words;
};

// A few windows at once; the least recently drawn plan is made over.
constexpr size_t kHalfSizePlans = 4;

struct HalfSizePlans {
  std::array<HalfSizePlan, kHalfSizePlans> plans{};
  uint64_t uses = 0;
  bool enabled = true;
};

HalfSizePlans& Plans() {
  static HalfSizePlans plans;
  return plans;
}

uint64_t PlanWord(const uint32_t block[4], uint32_t colourKey) {
  uint64_t sum = 0;
  uint64_t leftOut = 4;
  for (int i = 0; i < 4; ++i) {
    const uint32_t pixel = block[i] | 0xFF000000u;
    if (pixel == colourKey) continue;
    sum += Widen(pixel);
    --leftOut;
  }
  return sum | leftOut * 0x1000100010001000ull;
}

void MakePlan(HalfSizePlan& plan, const SurfaceRecord& source, uint32_t colourKey) {
  plan.words.resize(static_cast<size_t>(plan.width) * static_cast<size_t>(plan.height));
  uint64_t* out = plan.words.data();
  for (int32_t y = 0; y < plan.height; ++y) {
    const uint32_t* upper = PixelAt(source, plan.originX, plan.originY + 2 * y);
    const uint32_t* lower = PixelAt(source, plan.originX, plan.originY + 2 * y + 1);
    for (int32_t x = 0; x < plan.width; ++x) {
      const uint32_t block[4] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
      *out++ = PlanWord(block, colourKey);
    }
  }
}

uint32_t DrawPlanWord(uint64_t word, uint32_t dest) {
  const uint64_t sums = word & 0x03FF03FF03FF03FFull;
  const uint64_t leftOut = (word >> 12) & 0x7;
  return Narrow((sums + Widen(dest) * leftOut) >> 2);
}

void DrawPlanRowScalar(uint32_t* out, const uint64_t* words, int32_t width) {
  for (int32_t x = 0; x < width; ++x) out[x] = DrawPlanWord(words[x], out[x]);
}

// Four pixels a turn: two plan words a register, the destination widened
// to the same lanes; every lane stays at most 1020 before the shift.
void DrawPlanRowFast(uint32_t* out, const uint64_t* words, int32_t width) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sumMask = _mm_set1_epi16(0x03FF);
  int32_t x = 0;
  auto lanes = [&](__m128i plan, __m128i dest) {
    const __m128i leftOut = _mm_srli_epi16(plan, 12);
    const __m128i sums = _mm_and_si128(plan, sumMask);
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_mullo_epi16(leftOut, dest)), 2);
  };
  for (; x + 4 <= width; x += 4) {
    const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    const __m128i low =
        lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + x)), _mm_unpacklo_epi8(dest, zero));
    const __m128i high =
        lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + x + 2)), _mm_unpackhi_epi8(dest, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
  DrawPlanRowScalar(out + x, words + x, width - x);
}

// The plan for this source area as it is now, made when there is none.
const HalfSizePlan& PlanFor(const SurfaceRecord& source, int32_t originX, int32_t originY, int32_t width,
                            int32_t height, uint32_t colourKey) {
  HalfSizePlans& all = Plans();
  HalfSizePlan* oldest = &all.plans[0];
  for (HalfSizePlan& plan : all.plans) {
    if (plan.source == &source && plan.generation == source.writeGeneration && plan.originX == originX &&
        plan.originY == originY && plan.width == width && plan.height == height && plan.colourKey == colourKey) {
      plan.lastUse = ++all.uses;
      return plan;
    }
    if (plan.lastUse < oldest->lastUse) oldest = &plan;
  }
  HalfSizePlan& plan = *oldest;
  plan.source = &source;
  plan.generation = source.writeGeneration;
  plan.originX = originX;
  plan.originY = originY;
  plan.width = width;
  plan.height = height;
  plan.colourKey = colourKey;
  plan.lastUse = ++all.uses;
  MakePlan(plan, source, colourKey);
  return plan;
}

}  // namespace

void SetHalfSizePlansEnabled(bool enabled) {
  Plans().enabled = enabled;
  ForgetHalfSizePlans();
}

void ForgetHalfSizePlans() {
  for (HalfSizePlan& plan : Plans().plans) plan = HalfSizePlan{};
}

int32_t& TextSmoothingOff() { return g_textSmoothingOff; }

uint32_t HalfSizePixel(uint32_t dest, const uint32_t block[4], uint32_t colourKey) {
  // Four 16-bit lanes held in one 64-bit word: 4 x 255 never carries over.
  uint64_t sum = 0;
  int kept = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t pixel = block[i] | 0xFF000000u;
    if (pixel == colourKey) continue;
    sum += Widen(pixel);
    ++kept;
  }
  if (kept == 0) return dest;
  sum += Widen(dest) * static_cast<uint64_t>(4 - kept);
  // Each lane is at most 1020, so shifting the whole word moves no bit of one
  // lane into the low byte of the next.
  return Narrow(sum >> 2);
}

int FxHalfSize(const BlitArgs& args) {
  if (!args.sourceRect || !args.destRect) return 1;
  const Rect& source = *args.sourceRect;
  const int32_t halfWidth = (source.right - source.left) / 2;
  const int32_t halfHeight = (source.bottom - source.top) / 2;
  Rect dest{args.destRect->left, args.destRect->top, args.destRect->left + halfWidth, args.destRect->top + halfHeight};

  if (TextSmoothingOff() != 0) {
    const Rect quarter{source.left, source.top, source.left + halfWidth, source.top + halfHeight};
    BlitArgs copy = args;
    copy.sourceRect = &quarter;
    copy.destRect = &dest;
    return BlitUnscaled(copy);
  }

  Rect half{0, 0, halfWidth, halfHeight};
  // The source clip is compared with the half-size rectangle as it stands,
  // not with the blocks it reads: that is how the text code's calls line up.
  if (args.sourceClip && !ClipRectPair(dest, half, args.sourceClip)) return 1;
  if (args.destClip && !ClipRectPair(half, dest, args.destClip)) return 1;

  SurfaceRecord* sourceSurface = DrawableSurface(args.sourceSurface);
  SurfaceRecord* destSurface = DrawableSurface(args.destSurface);
  if (!sourceSurface || !destSurface) return 1;
  // Kept inside both surfaces too, so a caller's slip cannot write past them.
  const Rect destBounds{0, 0, destSurface->width, destSurface->height};
  if (!ClipRectPair(half, dest, &destBounds)) return 1;
  const int32_t originX = source.left + 2 * half.left;
  const int32_t originY = source.top + 2 * half.top;
  const int32_t width = dest.right - dest.left;
  const int32_t height = dest.bottom - dest.top;
  if (originX < 0 || originY < 0 || originX + 2 * width > sourceSurface->width ||
      originY + 2 * height > sourceSurface->height) {
    return 1;
  }

  LockSurfaceRecord(sourceSurface, 1);
  LockSurfaceRecord(destSurface, 1);
  // Four pixels at a time read ahead of what the reference has written, so
  // only where the two areas do not share memory.
  const Rect blocks{originX, originY, originX + 2 * width, originY + 2 * height};
  const bool shared = SharesMemory(*sourceSurface, blocks, *destSurface, dest);
  const bool fast = ActiveRenderPath() == RenderPath::kFast && !shared;
  // Where the areas share memory the draw reads what it has just written:
  // only the block by block reference is right there.
  if (Plans().enabled && !shared) {
    const HalfSizePlan& plan = PlanFor(*sourceSurface, originX, originY, width, height, args.colourKey);
    const auto draw = ActiveRenderPath() == RenderPath::kFast ? &DrawPlanRowFast : &DrawPlanRowScalar;
    for (int32_t y = 0; y < height; ++y) {
      draw(PixelAt(*destSurface, dest.left, dest.top + y), plan.words.data() + static_cast<size_t>(y) * width, width);
    }
    LockSurfaceRecord(destSurface, 0);
    LockSurfaceRecord(sourceSurface, 0);
    return 1;
  }
  const auto row = fast ? &HalfSizeRowFast : &HalfSizeRowScalar;
  for (int32_t y = 0; y < height; ++y) {
    row(PixelAt(*destSurface, dest.left, dest.top + y), PixelAt(*sourceSurface, originX, originY + 2 * y),
        PixelAt(*sourceSurface, originX, originY + 2 * y + 1), width, args.colourKey);
  }
  LockSurfaceRecord(destSurface, 0);
  LockSurfaceRecord(sourceSurface, 0);
  return 1;
}

}  // namespace emaki
