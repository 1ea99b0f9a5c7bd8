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
  int64_t destLeft, destTop;  // where the rectangle's top-left lands unmoved
  Rect clip;
  ParameterMapView entries;
  DisplaceIndexer indexer;
};

// Entry alpha e over the object's opacity; both subtract one before the
// shift, so a full entry at full alpha weighs 254.
template <bool kConstantAlpha>
int Weight(int sourceAlpha, int entryAlpha, int alpha) {
  if constexpr (kConstantAlpha) return std::max(entryAlpha * (alpha + 1) - 1, 0) >> 8;
  const int a1 = std::max(sourceAlpha * entryAlpha - 1, 0) >> 8;
  return std::max(a1 * (alpha + 1) - 1, 0) >> 8;
}

template <int kLoop>
uint32_t DisplacePixel(uint32_t source, uint32_t dest, int entryAlpha, const PixelConstants& c) {
  using L = EffectLoop<kLoop>;
  int s[4];
  for (int lane = 0; lane < 4; ++lane) s[lane] = Lane(source, lane);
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

struct DisplaceRows {
  template <int kLoop>
  static void Run(const Displacement& m, const PixelConstants& c) {
    using L = EffectLoop<kLoop>;
    const Rect& r = m.sourceRect;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const uint32_t* sourceRow = PixelAt(*m.source, 0, y);
      const uint32_t* mapRow = PixelAt(*m.map, 0, y);
      const int64_t rowTop = m.destTop + (y - r.top);
      for (int32_t x = r.left; x < r.right; ++x) {
        const uint32_t index = m.indexer.Index(mapRow[x]);
        if (!m.entries.Holds(index)) continue;
        const int entryAlpha = m.entries.Alpha(index);
        if (entryAlpha == 0) continue;
        const int64_t tx = m.destLeft + (x - r.left) + m.entries.Dx(index);
        const int64_t ty = rowTop + m.entries.Dy(index);
        if (tx < m.clip.left || tx >= m.clip.right || ty < m.clip.top || ty >= m.clip.bottom) continue;
        const uint32_t s = sourceRow[x];
        if (L::kKeyed && s == c.key) continue;
        uint32_t* d = PixelAt(*m.dest, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
        *d = DisplacePixel<kLoop>(s, *d, entryAlpha, c);
      }
    }
  }
};

constexpr auto kDisplaceRows = EffectLoops<DisplaceRows>();

uint32_t Quantise(uint32_t mapPixel, int lane, int32_t offset, int32_t bits) {
  return static_cast<uint32_t>(ClampByte(Lane(mapPixel, lane) + offset)) >> (kDisplaceMaxChannelBits - bits);
}

}  // namespace

uint32_t DisplaceIndexer::Index(uint32_t mapPixel) const {
  return Quantise(mapPixel, 0, blueOffset, blueBits) | (Quantise(mapPixel, 1, greenOffset, greenBits) << blueBits) |
         (Quantise(mapPixel, 2, redOffset, redBits) << (blueBits + greenBits));
}

bool MakeDisplaceIndexer(const int32_t* p, DisplaceIndexer& out) {
  auto channelBits = [](int32_t bits) { return bits >= 0 && bits <= kDisplaceMaxChannelBits; };
  if (!channelBits(p[0]) || !channelBits(p[1]) || !channelBits(p[2])) return false;
  out = {p[0], p[1], p[2], WrapShort(p[3]), WrapShort(p[4]), WrapShort(p[5])};
  return true;
}

int FxDisplace(const BlitArgs& args) {
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  SurfaceRecord* map = DrawableSurface(args.param0);
  if (!map) return 0;
  if (!args.params || !args.sourceRect || !args.destRect) return 1;
  Displacement m{};
  m.entries = OpenParameterMap(args.params[0]);
  if (!m.entries || !MakeDisplaceIndexer(args.params + 1, m.indexer)) return 1;
  // Source and map are read at the same coordinates: both bound them.
  const Rect& asked = *args.sourceRect;
  m.sourceRect = Intersect(Intersect(asked, SurfaceBounds(*source)), SurfaceBounds(*map));
  if (IsEmpty(m.sourceRect)) return 1;
  m.destLeft = int64_t{args.destRect->left} + (m.sourceRect.left - int64_t{asked.left});
  m.destTop = int64_t{args.destRect->top} + (m.sourceRect.top - int64_t{asked.top});
  m.clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  if (IsEmpty(m.clip)) return 1;
  m.source = source;
  m.map = map;
  m.dest = dest;
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  kDisplaceRows[LoopIndex(c)](m, c);
  return 1;
}

}  // namespace emaki
