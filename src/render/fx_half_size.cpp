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
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* out = PixelAt(*destSurface, dest.left, dest.top + y);
    const uint32_t* upper = PixelAt(*sourceSurface, originX, originY + 2 * y);
    const uint32_t* lower = PixelAt(*sourceSurface, originX, originY + 2 * y + 1);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t block[4] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
      out[x] = HalfSizePixel(out[x], block, args.colourKey);
    }
  }
  LockSurfaceRecord(destSurface, 0);
  LockSurfaceRecord(sourceSurface, 0);
  return 1;
}

}  // namespace emaki
