/*
 * Fills a rectangle with one colour, blended by the current object's alpha, mode and tone. FxFill
 * works out the area, clips it, and has the colour's part of the blend computed once in
 * FillConstants, so the row functions only have to bring in the destination. ChooseRow then picks
 * one row function for the whole call. FillPixelScalar defines the result per pixel; the SSE2 rows
 * repeat its arithmetic and FastRow hands it the pixels left at a row's end.
 */
#include "render/fx_fill.h"

#include <algorithm>

#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

// The fill's constants: the weighted colour W(C, e) and the destination
// factor for 255 - e, per lane.
struct FillConstants {
  int mode;
  uint32_t colour;  // C after the tone stage
  int opacity;      // e
  int weightedColour[4];
};

FillConstants MakeFillConstants(const BlitArgs& args) {
  // No key is passed, as a fill has no source pixels to compare with one.
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, kNoColourKey);
  // Without parameters the colour before tone is 0 in the four lanes.
  const uint32_t parameter = args.params ? static_cast<uint32_t>(args.params[0]) : 0u;
  FillConstants f{};
  f.mode = c.mode;
  for (int lane = 0; lane < 4; ++lane) {
    int value = Lane(parameter, lane);
    if (c.toneOn) value = ClampByte(((value * c.toneFactor[lane]) >> 7) + c.colourAdd[lane]);
    f.colour |= static_cast<uint32_t>(value) << (8 * lane);
  }
  // Uses the alpha lane after tone. Colour alpha 255 at object alpha 255 gives exactly 255, which
  // ChooseRow relies on to find opaque fills; 128 at 127 gives 64.
  f.opacity = (Lane(f.colour, 3) * (c.alpha + 1)) >> 8;
  for (int lane = 0; lane < 4; ++lane) f.weightedColour[lane] = Weigh(Lane(f.colour, lane), f.opacity);
  return f;
}

uint32_t FillPixelScalar(uint32_t dest, const FillConstants& f) {
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int d = Lane(dest, lane);
    int r;
    if (f.mode == kBlendAdd) {
      r = d + f.weightedColour[lane];
    } else if (f.mode == kBlendSubtract) {
      r = d - f.weightedColour[lane];
    } else {
      r = f.weightedColour[lane] + Weigh(d, 255 - f.opacity);
    }
    // Clamping is needed in add and subtract mode, where the sum can leave 0 to 255.
    result |= static_cast<uint32_t>(ClampByte(r)) << (8 * lane);
  }
  return result;
}

using FillRow = void (*)(uint32_t* dest, int32_t width, const FillConstants& f);

void ScalarRow(uint32_t* dest, int32_t width, const FillConstants& f) {
  for (int32_t x = 0; x < width; ++x) dest[x] = FillPixelScalar(dest[x], f);
}

// An opaque colour over anything: W(d, 0) is 0, so every pixel becomes C.
void SolidRow(uint32_t* dest, int32_t width, const FillConstants& f) {
  int32_t x = 0;
  // Single pixels until the address is a multiple of 16, which the aligned stores below require;
  // at most three for 4-byte aligned rows.
  for (; x < width && (reinterpret_cast<uintptr_t>(dest + x) & 15) != 0; ++x) dest[x] = f.colour;
  const __m128i colour = _mm_set1_epi32(static_cast<int>(f.colour));
  for (; x + 16 <= width; x += 16) {
    __m128i* block = reinterpret_cast<__m128i*>(dest + x);
    _mm_store_si128(block, colour);
    _mm_store_si128(block + 1, colour);
    _mm_store_si128(block + 2, colour);
    _mm_store_si128(block + 3, colour);
  }
  // Still aligned, since the loop above moves on by whole 64-byte blocks.
  for (; x + 4 <= width; x += 4) _mm_store_si128(reinterpret_cast<__m128i*>(dest + x), colour);
  for (; x < width; ++x) dest[x] = f.colour;
}

template <int kMode>
void FastRow(uint32_t* dest, int32_t width, const FillConstants& f) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weighted =
      _mm_setr_epi16(f.weightedColour[0], f.weightedColour[1], f.weightedColour[2], f.weightedColour[3],
                     f.weightedColour[0], f.weightedColour[1], f.weightedColour[2], f.weightedColour[3]);
  // Half of 256 - e, so the product fits 16 bits: at opacity 128 the factor is 64, and a
  // destination value of 200 gives 200 x 64 >> 7 = 100.
  const __m128i destFactor = _mm_set1_epi16(static_cast<short>((256 - f.opacity) >> 1));
  auto combine = [&](__m128i d) {
    if constexpr (kMode == kBlendAdd) return _mm_add_epi16(d, weighted);
    if constexpr (kMode == kBlendSubtract) return _mm_sub_epi16(d, weighted);
    return _mm_add_epi16(weighted, _mm_srli_epi16(_mm_mullo_epi16(d, destFactor), 7));
  };
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + x));
    const __m128i low = combine(_mm_unpacklo_epi8(d, zero));
    const __m128i high = combine(_mm_unpackhi_epi8(d, zero));
    // Packing saturates to 0 to 255, matching ClampByte in the scalar version.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), _mm_packus_epi16(low, high));
  }
  for (; x < width; ++x) dest[x] = FillPixelScalar(dest[x], f);
}

// The opaque shortcut is tested after add and subtract, because those modes still need the
// destination at opacity 255.
FillRow ChooseRow(const FillConstants& f) {
  if (ActiveRenderPath() == RenderPath::kScalar) return &ScalarRow;
  if (f.mode == kBlendAdd) return &FastRow<kBlendAdd>;
  if (f.mode == kBlendSubtract) return &FastRow<kBlendSubtract>;
  if (f.opacity == 255) return &SolidRow;
  return &FastRow<kBlendAlpha>;
}

// Goes through unsigned because signed overflow is undefined in C++; extreme coordinates wrap
// instead, and the clipping sees the wrapped rectangle.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

int FxFill(const BlitArgs& args) {
  if (!args.destRect || !args.sourceRect) return 1;
  const Rect& source = *args.sourceRect;
  // Position from the destination, size from the source: source columns 10 to 50 placed at 100
  // fill 100 to 140.
  Rect area{args.destRect->left, args.destRect->top, WrapAdd(args.destRect->left, WrapSub(source.right, source.left)),
            WrapAdd(args.destRect->top, WrapSub(source.bottom, source.top))};
  // ClipRectPair trims a partner along with the clipped rectangle; a fill reads no source, so a
  // copy serves and its result is dropped.
  Rect unused = area;
  // Comes before the slot test, so an area clipped away returns 1 even for an empty destination
  // slot.
  if (args.destClip && !ClipRectPair(unused, area, args.destClip)) return 1;
  SurfaceRecord* destSurface = DrawableSurface(args.destSurface);
  if (!destSurface) return 0;
  // Also kept inside the destination surface.
  const Rect bounds{0, 0, destSurface->width, destSurface->height};
  // Keeps the row pointers inside the surface even when the caller gave no clip or one that is too
  // large.
  if (!ClipRectPair(unused, area, &bounds)) return 1;

  const FillConstants f = MakeFillConstants(args);
  const FillRow row = ChooseRow(f);
  const int32_t width = area.right - area.left;
  for (int32_t y = area.top; y < area.bottom; ++y) row(PixelAt(*destSurface, area.left, y), width, f);
  return 1;
}

}  // namespace emaki
