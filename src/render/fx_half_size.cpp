#include "render/fx_half_size.h"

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

}  // namespace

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
  const bool fast =
      ActiveRenderPath() == RenderPath::kFast && !SharesMemory(*sourceSurface, blocks, *destSurface, dest);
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
