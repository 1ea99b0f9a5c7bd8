/*
 * Moves single source pixels to new places and blends them there. FxDisplace checks the surfaces,
 * opens the parameter map, turns the index settings into three lookup tables and clips, then picks
 * one row loop from a table by render path and blend setup. That loop reads source and map at the
 * same coordinates, turns the map colour into an entry index, and uses the entry's offsets and
 * alpha to place and weigh the pixel. The scalar and the SSE2 pixel functions do the same steps in
 * the same order, so a change to one belongs in the other.
 */
#include "render/fx_displace.h"

#include <algorithm>

#include "effects/effect_blocks.h"
#include "render/effect_loops.h"
#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

struct Displacement {
  const SurfaceRecord* source;
  const SurfaceRecord* map;
  SurfaceRecord* dest;
  Rect sourceRect;            // inside the source and the map surface
  // Held in 64 bits so that adding the row, the column and an entry's offset cannot wrap before
  // the clip test.
  int64_t destLeft, destTop;  // where the rectangle's top-left lands unmoved
  Rect clip;
  ParameterMapView entries;
  // Each channel's share of the index, by its byte: the offsets, clamps and
  // shifts worked out once per call.
  uint32_t blueIndex[256], greenIndex[256], redIndex[256];

  // The three shares occupy separate bit ranges, so OR joins them without carries.
  uint32_t Index(uint32_t mapPixel) const {
    return blueIndex[mapPixel & 0xFF] | greenIndex[(mapPixel >> 8) & 0xFF] | redIndex[(mapPixel >> 16) & 0xFF];
  }
};

// Entry alpha e over the object's opacity; both subtract one before the
// shift, so a full entry at full alpha weighs 254.
template <bool kConstantAlpha>
int Weight(int sourceAlpha, int entryAlpha, int alpha) {
  // The max keeps a zero product at zero: without it, 0 - 1 shifted right would give a weight of
  // -1.
  if constexpr (kConstantAlpha) return std::max(entryAlpha * (alpha + 1) - 1, 0) >> 8;
  // Two roundings here: source alpha 255 and entry alpha 255 give 254, and object alpha 255 then
  // brings that to 253.
  const int a1 = std::max(sourceAlpha * entryAlpha - 1, 0) >> 8;
  return std::max(a1 * (alpha + 1) - 1, 0) >> 8;
}

template <int kLoop>
uint32_t DisplacePixel(uint32_t source, uint32_t dest, int entryAlpha, const PixelConstants& c) {
  using L = EffectLoop<kLoop>;
  int s[4];
  for (int lane = 0; lane < 4; ++lane) s[lane] = Lane(source, lane);
  // Tone also changes lane 3, so the weight below is taken from the toned alpha, not from the one
  // stored in the source.
  if constexpr (L::kTone) {
    for (int lane = 0; lane < 4; ++lane) s[lane] = ClampByte(((s[lane] * c.toneFactor[lane]) >> 7) + c.colourAdd[lane]);
  }
  const int a = Weight<L::kConstantAlpha>(s[3], entryAlpha, c.alpha);
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int d = Lane(dest, lane);
    int v;
    if constexpr (L::kMode == kBlendAdd) {
      v = d + Weigh(s[lane], a);
    } else if constexpr (L::kMode == kBlendSubtract) {
      v = d - Weigh(s[lane], a);
    } else {
      v = Weigh(s[lane], a) + Weigh(d, 255 - a);
    }
    result |= static_cast<uint32_t>(ClampByte(v)) << (8 * lane);
  }
  return result;
}

// The same in four 16-bit lanes; every product stays below 2^15.
template <int kLoop>
uint32_t DisplacePixelFast(uint32_t source, uint32_t dest, int entryAlpha, const PixelConstants& c,
                           const SimdConstants& v) {
  using L = EffectLoop<kLoop>;
  const __m128i zero = _mm_setzero_si128();
  __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source)), zero);
  const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dest)), zero);
  if constexpr (L::kTone) {
    s = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, v.toneFactor), 7), v.colourAdd);
    s = _mm_min_epi16(_mm_max_epi16(s, zero), _mm_set1_epi16(255));
  }
  // Read after the tone stage, as in DisplacePixel.
  const int a = Weight<L::kConstantAlpha>(_mm_extract_epi16(s, 3), entryAlpha, c.alpha);
  // Halving the factor keeps 255 times it inside a signed lane: at weight 254 the factor is 127,
  // and 255 x 127 = 32385.
  const __m128i sourceFactor = _mm_set1_epi16(static_cast<short>((a + 1) >> 1));
  const __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(s, sourceFactor), 7);
  __m128i result;
  if constexpr (L::kMode == kBlendAdd) {
    result = _mm_add_epi16(d, weighted);
  } else if constexpr (L::kMode == kBlendSubtract) {
    result = _mm_sub_epi16(d, weighted);
  } else {
    // At weight 0 this is 128, and d x 128 >> 7 gives d back unchanged.
    const __m128i destFactor = _mm_set1_epi16(static_cast<short>((256 - a) >> 1));
    result = _mm_add_epi16(weighted, _mm_srli_epi16(_mm_mullo_epi16(d, destFactor), 7));
  }
  // The saturating pack does the work of ClampByte: lanes above 255 become 255 and negative ones,
  // left by the subtraction, become 0.
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(result, result)));
}

template <bool kFast>
struct DisplaceRows {
  template <int kLoop>
  static void Run(const Displacement& m, const PixelConstants& c, const SimdConstants& v) {
    using L = EffectLoop<kLoop>;
    const Rect& r = m.sourceRect;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      // Both rows start at column 0 because x is an absolute surface column; sourceRect keeps it
      // within the two surfaces.
      const uint32_t* sourceRow = PixelAt(*m.source, 0, y);
      const uint32_t* mapRow = PixelAt(*m.map, 0, y);
      const int64_t rowTop = m.destTop + (y - r.top);
      for (int32_t x = r.left; x < r.right; ++x) {
        const uint32_t index = m.Index(mapRow[x]);
        // Must come before the reads of Alpha, Dx and Dy, which take the index as given.
        if (!m.entries.Holds(index)) continue;
        const int entryAlpha = m.entries.Alpha(index);
        if (entryAlpha == 0) continue;
        const int64_t tx = m.destLeft + (x - r.left) + m.entries.Dx(index);
        const int64_t ty = rowTop + m.entries.Dy(index);
        // Tested on the moved position, still in 64 bits; only a position that passes is narrowed
        // for PixelAt. The clip lies inside the destination, so the write does too.
        if (tx < m.clip.left || tx >= m.clip.right || ty < m.clip.top || ty >= m.clip.bottom) continue;
        const uint32_t s = sourceRow[x];
        // The key is compared with the raw source pixel, before tone.
        if (L::kKeyed && s == c.key) continue;
        // The destination is read at the moment of drawing, so when two source pixels land on one
        // spot the later blends over the result of the earlier.
        uint32_t* d = PixelAt(*m.dest, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
        if constexpr (kFast) {
          *d = DisplacePixelFast<kLoop>(s, *d, entryAlpha, c, v);
        } else {
          *d = DisplacePixel<kLoop>(s, *d, entryAlpha, c);
        }
      }
    }
  }
};

// One instantiation per loop variant, picked with LoopIndex; the two tables must share that order.
constexpr auto kDisplaceRows = EffectLoops<DisplaceRows<false>>();
constexpr auto kDisplaceFastRows = EffectLoops<DisplaceRows<true>>();

// Saturates first, then keeps the top bits: channel 200 with offset 100 clamps to 255, and 3 bits
// make that 255 >> 5 = 7. With 0 bits the shift is 8 and the channel adds nothing.
uint32_t Quantise(int channel, int32_t offset, int32_t bits) {
  return static_cast<uint32_t>(ClampByte(channel + offset)) >> (kDisplaceMaxChannelBits - bits);
}

}  // namespace

// Gives directly what the tables in FxDisplace give by lookup. With bits 3, 2, 3 and no offsets,
// blue 255, green 128 and red 64 become 7, 2 << 3 and 2 << 5, index 87.
uint32_t DisplaceIndexer::Index(uint32_t mapPixel) const {
  return Quantise(Lane(mapPixel, 0), blueOffset, blueBits) |
         (Quantise(Lane(mapPixel, 1), greenOffset, greenBits) << blueBits) |
         (Quantise(Lane(mapPixel, 2), redOffset, redBits) << (blueBits + greenBits));
}

// Leaves out untouched on failure. The 0 to 8 range keeps the shifts in Quantise valid and the
// joined index within 24 bits.
bool MakeDisplaceIndexer(const int32_t* p, DisplaceIndexer& out) {
  auto channelBits = [](int32_t bits) { return bits >= 0 && bits <= kDisplaceMaxChannelBits; };
  if (!channelBits(p[0]) || !channelBits(p[1]) || !channelBits(p[2])) return false;
  out = {p[0], p[1], p[2], WrapShort(p[3]), WrapShort(p[4]), WrapShort(p[5])};
  return true;
}

// The surface slots are tested before the pointers, so an empty slot returns 0 even when the
// parameters are missing too.
int FxDisplace(const BlitArgs& args) {
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  SurfaceRecord* map = DrawableSurface(args.param0);
  if (!map) return 0;
  if (!args.params || !args.sourceRect || !args.destRect) return 1;
  Displacement m{};
  // P0 travels in param0, so params[0] is P1 and the index settings start at params + 1.
  m.entries = OpenParameterMap(args.params[0]);
  DisplaceIndexer indexer{};
  if (!m.entries || !MakeDisplaceIndexer(args.params + 1, indexer)) return 1;
  for (int value = 0; value < 256; ++value) {
    m.blueIndex[value] = Quantise(value, indexer.blueOffset, indexer.blueBits);
    m.greenIndex[value] = Quantise(value, indexer.greenOffset, indexer.greenBits) << indexer.blueBits;
    m.redIndex[value] = Quantise(value, indexer.redOffset, indexer.redBits) << (indexer.blueBits + indexer.greenBits);
  }
  // Source and map are read at the same coordinates: both bound them.
  const Rect& asked = *args.sourceRect;
  m.sourceRect = Intersect(Intersect(asked, SurfaceBounds(*source)), SurfaceBounds(*map));
  if (IsEmpty(m.sourceRect)) return 1;
  // Columns cut off the left of the source move the landing point by as many: asked from -10 and
  // clipped to 0, the drawing starts 10 further right.
  m.destLeft = int64_t{args.destRect->left} + (m.sourceRect.left - int64_t{asked.left});
  m.destTop = int64_t{args.destRect->top} + (m.sourceRect.top - int64_t{asked.top});
  // The destination rectangle itself is not clipped, since an entry's offset can carry a pixel
  // from outside the clip into it.
  m.clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  if (IsEmpty(m.clip)) return 1;
  m.source = source;
  m.map = map;
  m.dest = dest;
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  const SimdConstants v = MakeSimdConstants(c);
  // Pixels land one by one in the reference's order on either path.
  (ActiveRenderPath() == RenderPath::kFast ? kDisplaceFastRows : kDisplaceRows)[LoopIndex(c)](m, c, v);
  return 1;
}

}  // namespace emaki
