/*
 * Draws a source rectangle one to one onto a destination surface. BlitUnscaled fits the two
 * rectangles to the clips and surfaces, builds the pixel constants for the current draw object,
 * then runs one row loop down the rows. The loops are templates compiled for 32 combinations of
 * key, constant alpha, mode and tone, so ChooseUnscaledRow picks from the tables once a call and
 * the pixel loops test none of these. The vector loops read ahead of their writes, so areas that
 * share memory get the scalar ones.
 */
#include "render/blit_unscaled.h"

#include <array>
#include <cstring>
#include <utility>

#include "render/pixel_pipeline.h"
#include "render/pixel_pipeline_wide.h"

namespace emaki {
namespace {

using RowLoop = UnscaledRow;

// Splits a loop number into its switches; the bits must agree with LoopIndex, whose result
// subscripts the tables below. Loop 26 (16 + 8 + 2) is keyed, constant alpha, mode 1, no tone.
template <int kLoop>
struct LoopTraits {
  static constexpr bool kKeyed = (kLoop & 16) != 0;
  static constexpr bool kConstantAlpha = (kLoop & 8) != 0;
  static constexpr int kMode = (kLoop >> 1) & 3;
  static constexpr bool kTone = (kLoop & 1) != 0;
};

// Takes the SIMD constants without using them, so that its signature fits the same table type as
// the vector loops.
template <int kLoop>
void ScalarRow(uint32_t* dest, const uint32_t* source, int32_t width, const PixelConstants& c, const SimdConstants&) {
  using T = LoopTraits<kLoop>;
  for (int32_t x = 0; x < width; ++x) {
    dest[x] = BlendPixelScalar<T::kKeyed, T::kConstantAlpha, T::kMode, T::kTone>(source[x], dest[x], c);
  }
}

template <int kLoop, bool kSaturate = false>
void FastRow(uint32_t* dest, const uint32_t* source, int32_t width, const PixelConstants& c, const SimdConstants& v) {
  using T = LoopTraits<kLoop>;
  // This combination leaves nothing of the old destination, so the row is copied without reading
  // it. memcpy requires that the two rows do not overlap.
  if constexpr (!T::kKeyed && T::kConstantAlpha && T::kMode == kBlendOpaque && !T::kTone) {
    std::memcpy(dest, source, static_cast<size_t>(width) * 4);
    return;
  }
  // Unaligned loads and stores, since a clipped row can start at any pixel column.
  auto four = [&](int32_t at) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + at));
    if constexpr (kSaturate) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at), SaturatePixels4<T::kKeyed, T::kMode>(s, d, v));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at),
                       BlendPixels4<T::kKeyed, T::kConstantAlpha, T::kMode, T::kTone>(s, d, v));
    }
  };
  int32_t x = 0;
  // Two independent groups a turn keep both multipliers busy.
  for (; x + 8 <= width; x += 8) {
    four(x);
    four(x + 4);
  }
  for (; x + 4 <= width; x += 4) four(x);
  // The last 0 to 3 pixels go one by one, so nothing past the row is read or written. A width of
  // 15 is one turn of eight, one group of four and three single pixels.
  for (; x < width; ++x) {
    dest[x] = BlendPixelScalar<T::kKeyed, T::kConstantAlpha, T::kMode, T::kTone>(source[x], dest[x], c);
  }
}

// The untoned loops again with eight pixels a register where the processor
// has AVX2 (pixel_pipeline_wide.h).
template <int kLoop>
EMAKI_AVX2 void WideRow(uint32_t* dest, const uint32_t* source, int32_t width, const PixelConstants& c,
                        const SimdConstants& v) {
  using T = LoopTraits<kLoop>;
  int32_t x = 0;
  // Toned loops and the plain copy compile without this part: x stays 0 and FastRow below does the
  // whole row.
  if constexpr (!T::kTone && !(!T::kKeyed && T::kConstantAlpha && T::kMode == kBlendOpaque)) {
    const WideConstants w = Widen(v);
    for (; x + 8 <= width; x += 8) {
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + x));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + x),
                          BlendPixels8<T::kKeyed, T::kConstantAlpha, T::kMode>(s, d, w));
    }
    // The SSE2 code after this (the tail, the other renderers) must not pay
    // for upper halves left in use.
    _mm256_zeroupper();
  }
  // After the wide part at most 7 pixels are left: width 21 stops at x = 16, and FastRow does one
  // group of four and one single pixel.
  FastRow<kLoop>(dest + x, source + x, width - x, c, v);
}

// The pack expands in order, so entry i holds loop i and a LoopIndex value can be used directly as
// the subscript.
template <size_t... kLoops>
constexpr std::array<RowLoop, sizeof...(kLoops)> ScalarLoops(std::index_sequence<kLoops...>) {
  return {&ScalarRow<kLoops>...};
}
template <size_t... kLoops>
constexpr std::array<RowLoop, sizeof...(kLoops)> FastLoops(std::index_sequence<kLoops...>) {
  return {&FastRow<kLoops>...};
}

template <size_t... kLoops>
constexpr std::array<RowLoop, sizeof...(kLoops)> WideLoops(std::index_sequence<kLoops...>) {
  return {&WideRow<kLoops>...};
}

constexpr auto kScalarLoops = ScalarLoops(std::make_index_sequence<32>{});
constexpr auto kFastLoops = FastLoops(std::make_index_sequence<32>{});
constexpr auto kWideLoops = WideLoops(std::make_index_sequence<32>{});

// Additive and subtractive at constant alpha 255 without tone, unkeyed and
// keyed.
constexpr RowLoop kSaturatingLoops[2][2] = {
    {&FastRow<LoopIndex(false, true, kBlendAdd, false), true>,
     &FastRow<LoopIndex(false, true, kBlendSubtract, false), true>},
    {&FastRow<LoopIndex(true, true, kBlendAdd, false), true>,
     &FastRow<LoopIndex(true, true, kBlendSubtract, false), true>},
};

// Right and bottom are exclusive, so they may equal the surface's size. Empty and inverted
// rectangles fail as well.
bool Inside(const Rect& r, const SurfaceRecord& surface) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= surface.width &&
         r.bottom <= surface.height;
}

// Wrapping 32-bit sum, as the original's arithmetic.
int32_t WrapAdd(int32_t a, int32_t b) {
  // Goes through unsigned because signed overflow is undefined: INT32_MAX + 1 becomes INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

UnscaledRow ChooseUnscaledRow(const PixelConstants& c, bool fast) {
  if (!fast) return kScalarLoops[LoopIndex(c)];
  // Tested before AVX2, so these cases take the four-pixel saturating loops even where eight-pixel
  // ones are available.
  const bool saturating = c.constantAlpha && !c.toneOn && c.alpha == 255 && c.mode >= kBlendAdd;
  if (saturating) return kSaturatingLoops[c.keyed][c.mode == kBlendSubtract];
  if (!c.toneOn && HasAvx2()) return kWideLoops[LoopIndex(c)];
  return kFastLoops[LoopIndex(c)];
}

int BlitUnscaled(const BlitArgs& args) {
  if (!args.sourceRect || !args.destRect) return 1;
  Rect source = *args.sourceRect;
  // Only the left and top of the caller's destination count; the size comes from the source.
  // Source columns 10 to 50 placed at left 100 end at 140.
  Rect dest{args.destRect->left, args.destRect->top, WrapAdd(args.destRect->left, WrapSub(source.right, source.left)),
            WrapAdd(args.destRect->top, WrapSub(source.bottom, source.top))};
  // The rectangle being clipped is passed second and its partner first, so the order swaps between
  // the two calls.
  if (args.sourceClip && !ClipRectPair(dest, source, args.sourceClip)) return 1;
  if (args.destClip && !ClipRectPair(source, dest, args.destClip)) return 1;
  SurfaceRecord* sourceSurface = DrawableSurface(args.sourceSurface);
  if (!sourceSurface) return 0;
  SurfaceRecord* destSurface = DrawableSurface(args.destSurface);
  if (!destSurface) return 0;

  // Also kept inside both surfaces, whatever the clips said.
  const Rect sourceBounds{0, 0, sourceSurface->width, sourceSurface->height};
  const Rect destBounds{0, 0, destSurface->width, destSurface->height};
  if (!ClipRectPair(dest, source, &sourceBounds)) return 1;
  if (!ClipRectPair(source, dest, &destBounds)) return 1;
  // The row loops test no bounds, so this must hold before any pixel pointer is formed, also for
  // rectangles whose sums wrapped.
  if (!Inside(source, *sourceSurface) || !Inside(dest, *destSurface)) return 1;
  const int32_t width = dest.right - dest.left;
  const int32_t height = dest.bottom - dest.top;
  // A single width and height drive both sides, so a pair that no longer matches is not drawn.
  if (source.right - source.left != width || source.bottom - source.top != height) return 1;

  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  const SimdConstants v = MakeSimdConstants(c);
  // With shared memory the scalar loop runs on either path, and a source pixel already overwritten
  // is read with its new value.
  const bool fast =
      ActiveRenderPath() == RenderPath::kFast && !SharesMemory(*sourceSurface, source, *destSurface, dest);
  // A plain copy of whole rows of both surfaces is one block: one memcpy
  // moves it as memcpy moves any block (its own choice of stores for the
  // size), where a call a row would not.
  const bool plainCopy = LoopIndex(c) == LoopIndex(false, true, kBlendOpaque, false);
  // In 64 bits, so that the product cannot overflow. A row equal to both pitches leaves no gap
  // between rows: 640 pixels match a pitch of 2560 bytes.
  const auto rowBytes = static_cast<int64_t>(width) * 4;
  if (fast && plainCopy && rowBytes == sourceSurface->pitch && rowBytes == destSurface->pitch) {
    std::memcpy(PixelAt(*destSurface, dest.left, dest.top), PixelAt(*sourceSurface, source.left, source.top),
                static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
    return 1;
  }
  const RowLoop row = ChooseUnscaledRow(c, fast);
  for (int32_t y = 0; y < height; ++y) {
    row(PixelAt(*destSurface, dest.left, dest.top + y), PixelAt(*sourceSurface, source.left, source.top + y), width, c,
        v);
  }
  return 1;
}

}  // namespace emaki
