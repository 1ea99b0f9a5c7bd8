/*
 * Draws the source unscaled with each pixel replaced by a palette colour, picked by a bit field of
 * the pixel plus a base. That colour and the destination pixel are weighted and summed, and a
 * colour-add vector goes on top. The entry point bounds the palette, clips both rectangles
 * together and packs the settings into one Remap, which the row routines only read. The fast row
 * must give the same results as the scalar row, which also finishes its leftover pixels.
 */
#include "render/fx_palette_remap.h"

#include <algorithm>
#include <cstring>

#include "effects/effect_slots.h"
#include "render/effect_loops.h"
#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

// The composition's weights for a plain draw: colour in, alpha 0.
constexpr int32_t kPlainSourceWeights[4] = {255, 255, 255, 0};
// Weight 0 becomes factor (0 + 1) >> 1 = 0, so without destination weights the old pixel adds
// nothing.
constexpr int32_t kNoWeights[4] = {0, 0, 0, 0};

// Per-lane factors (w + 1) >> 1 and the colour-add vector, as 16-bit lanes.
struct RemapWeights {
  int16_t source[4];
  int16_t dest[4];
  int16_t add[4];
};

// Weight 255 becomes factor 128, and the later shift by 7 returns the lane unchanged; 127 becomes
// 64, which halves it.
RemapWeights MakeRemapWeights(const BlitArgs& args) {
  const int32_t* source = args.sourceWeights ? args.sourceWeights : kPlainSourceWeights;
  const int32_t* dest = args.destWeights ? args.destWeights : kNoWeights;
  RemapWeights w{};
  for (int lane = 0; lane < 4; ++lane) {
    w.source[lane] = static_cast<int16_t>(WrapShort((source[lane] + 1) >> 1));
    w.dest[lane] = static_cast<int16_t>(WrapShort((dest[lane] + 1) >> 1));
    w.add[lane] = static_cast<int16_t>(args.colourAdd ? WrapShort(args.colourAdd[lane]) : 0);
  }
  return w;
}

// The usable count must be at least 1, since an index past the end is pulled back to usable - 1.
// The key is compared with the palette colour, not with the source pixel.
struct Remap {
  const uint8_t* palette;
  uint32_t mask;
  int32_t shift;
  int32_t base;
  int32_t usable;
  bool keyed;
  uint32_t key;
  RemapWeights w;

  uint32_t Colour(uint32_t pixel) const {
    uint32_t colour;
    std::memcpy(&colour, palette + 4 * static_cast<size_t>(RemapIndex(pixel, mask, shift, base, usable)), 4);
    return colour;
  }
};

// 16-bit lane products keep their low half and shift arithmetically, the two
// sums saturate, the result is clamped to a byte.
uint32_t RemapPixelScalar(uint32_t colour, uint32_t dest, const RemapWeights& w) {
  // Lane 255 with factor 129 gives 32895, which wraps to -32641 and shifts to -256. The wrap has
  // to stay, as the SIMD multiply in the fast row keeps only the low 16 bits.
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int c = WrapShort(Lane(colour, lane) * w.source[lane]) >> 7;
    const int d = WrapShort(Lane(dest, lane) * w.dest[lane]) >> 7;
    result |= static_cast<uint32_t>(ClampByte(SaturateShort(SaturateShort(c + d) + w.add[lane]))) << (8 * lane);
  }
  return result;
}

void ScalarRow(uint32_t* dest, const uint32_t* source, int32_t width, const Remap& r) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t colour = r.Colour(source[x]);
    if (r.keyed && colour == r.key) continue;
    dest[x] = RemapPixelScalar(colour, dest[x], r.w);
  }
}

// One register holds two pixels of four 16-bit lanes, so the four values appear twice.
__m128i Lanes(const int16_t (&v)[4]) { return _mm_setr_epi16(v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3]); }

void FastRow(uint32_t* dest, const uint32_t* source, int32_t width, const Remap& r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sourceFactor = Lanes(r.w.source), destFactor = Lanes(r.w.dest), add = Lanes(r.w.add);
  const __m128i key = _mm_set1_epi32(static_cast<int>(r.key));
  auto weigh = [&](__m128i c, __m128i d) {
    const __m128i sum = _mm_adds_epi16(_mm_srai_epi16(_mm_mullo_epi16(c, sourceFactor), 7),
                                       _mm_srai_epi16(_mm_mullo_epi16(d, destFactor), 7));
    return _mm_adds_epi16(sum, add);
  };
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    // The lookups are one load each; the weighting runs on four at once.
    const __m128i c =
        _mm_setr_epi32(static_cast<int>(r.Colour(source[x])), static_cast<int>(r.Colour(source[x + 1])),
                       static_cast<int>(r.Colour(source[x + 2])), static_cast<int>(r.Colour(source[x + 3])));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + x));
    __m128i result = _mm_packus_epi16(weigh(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)),
                                      weigh(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
    // Keyed pixels get their old value back here, because the store below writes all four.
    if (r.keyed) {
      const __m128i keyedLanes = _mm_cmpeq_epi32(c, key);
      result = _mm_or_si128(_mm_and_si128(keyedLanes, d), _mm_andnot_si128(keyedLanes, result));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), result);
  }
  ScalarRow(dest + x, source + x, width - x, r);
}

}  // namespace

// Pixel 0x00123456 with mask 0xFF00 and shift 8 gives field 0x34 = 52; base 16 makes it 68, which
// 64 usable colours cut to 63. Shifting by a count outside 0 to 31 is undefined in C++, so such a
// shift counts as field 0 and leaves the base alone to choose the colour.
int32_t RemapIndex(uint32_t pixel, uint32_t mask, int32_t shift, int32_t base, int32_t usable) {
  const uint32_t field = shift >= 0 && shift < 32 ? (pixel & mask) >> shift : 0;
  const int32_t index = WrapAdd32(static_cast<int32_t>(field), base);
  if (index < 0) return 0;
  return index >= usable ? usable - 1 : index;
}

int FxPaletteRemap(const BlitArgs& args) {
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  if (!args.params || !args.sourceRect || !args.destRect) return 1;
  const int32_t* p = args.params;
  const EffectSlotBlock palette = EffectSlotData(p[0]);
  if (!palette.data) return 1;
  // The index never reaches past the colours the palette holds.
  const int32_t usable = static_cast<int32_t>(std::min<int64_t>(p[1], palette.size / 4));
  if (usable <= 0) return 1;

  Rect sourceRect = *args.sourceRect;
  // The size comes from the source rectangle; only the left and top of the caller's destination
  // rectangle are used.
  Rect destRect{args.destRect->left, args.destRect->top,
                WrapAdd32(args.destRect->left, WrapSub32(sourceRect.right, sourceRect.left)),
                WrapAdd32(args.destRect->top, WrapSub32(sourceRect.bottom, sourceRect.top))};
  if (args.sourceClip && !ClipRectPair(destRect, sourceRect, args.sourceClip)) return 1;
  if (args.destClip && !ClipRectPair(sourceRect, destRect, args.destClip)) return 1;
  // Kept inside both surfaces too.
  const Rect sourceBounds = SurfaceBounds(*source), destBounds = SurfaceBounds(*dest);
  if (!ClipRectPair(destRect, sourceRect, &sourceBounds)) return 1;
  if (!ClipRectPair(sourceRect, destRect, &destBounds)) return 1;
  const int32_t width = destRect.right - destRect.left;
  // The row loop uses one width and height for both surfaces, so rectangles left unequal by
  // clipping are not drawn.
  if (sourceRect.right - sourceRect.left != width ||
      sourceRect.bottom - sourceRect.top != destRect.bottom - destRect.top) {
    return 1;
  }

  const Remap remap{palette.data, static_cast<uint32_t>(p[2]),    p[3],           p[4],
                    usable,       args.colourKey != kNoColourKey, args.colourKey, MakeRemapWeights(args)};
  // The fast row reads four source pixels before it writes any. With shared memory the scalar row
  // could already see its own earlier writes among those four, and the two results would differ.
  const bool fast = ActiveRenderPath() == RenderPath::kFast && !SharesMemory(*source, sourceRect, *dest, destRect);
  for (int32_t y = 0; y < destRect.bottom - destRect.top; ++y) {
    uint32_t* out = PixelAt(*dest, destRect.left, destRect.top + y);
    const uint32_t* in = PixelAt(*source, sourceRect.left, sourceRect.top + y);
    if (fast) {
      FastRow(out, in, width, remap);
    } else {
      ScalarRow(out, in, width, remap);
    }
  }
  return 1;
}

}  // namespace emaki
