#include "render/fx_mask_blend.h"

#include <algorithm>

#include "render/effect_loops.h"
#include "render/masked_area.h"

namespace emaki {
namespace {

// The core pipeline with the mask value m in place of full coverage, so mode
// 0 blends like mode 1 at full object opacity.
template <bool kKeyed, bool kConstantAlpha, int kMode, bool kTone>
inline uint32_t MaskBlendPixel(uint32_t source, uint32_t dest, int m, const PixelConstants& c) {
  if (kKeyed && source == c.key) return dest;
  int s[4];
  for (int lane = 0; lane < 4; ++lane) s[lane] = Lane(source, lane);
  if constexpr (kTone) {
    for (int lane = 0; lane < 4; ++lane) s[lane] = ClampByte(((s[lane] * c.toneFactor[lane]) >> 7) + c.colourAdd[lane]);
  }
  const int coverage = kConstantAlpha ? m : std::max(0, s[3] * m - 1) >> 8;
  const int e = std::max(0, coverage * (c.alpha + 1) - 1) >> 8;
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int d = Lane(dest, lane);
    int r;
    if constexpr (kMode == kBlendAdd) {
      r = d + Weigh(s[lane], e);
    } else if constexpr (kMode == kBlendSubtract) {
      r = d - Weigh(s[lane], e);
    } else {
      r = Weigh(s[lane], e) + Weigh(d, 255 - e);
    }
    result |= static_cast<uint32_t>(ClampByte(r)) << (8 * lane);
  }
  return result;
}

struct MaskBlendRows {
  template <int kLoop>
  static void Run(const MaskedArea& area, const MaskWeights& weights, const PixelConstants& c) {
    using L = EffectLoop<kLoop>;
    const int32_t width = area.destRect.right - area.destRect.left;
    const int32_t height = area.destRect.bottom - area.destRect.top;
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* dest = PixelAt(*area.dest, area.destRect.left, area.destRect.top + y);
      const uint32_t* source = PixelAt(*area.source, area.sourceRect.left, area.sourceRect.top + y);
      const uint32_t* mask = PixelAt(*area.mask, area.maskLeft, area.maskTop + y);
      for (int32_t x = 0; x < width; ++x) {
        const int m = MaskValue(mask[x], weights);
        dest[x] = MaskBlendPixel<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(source[x], dest[x], m, c);
      }
    }
  }
};

constexpr auto kMaskBlendLoops = EffectLoops<MaskBlendRows>();

}  // namespace

int DrawMaskBlend(const BlitArgs& args, int64_t maskDx, int64_t maskDy) {
  MaskedArea area{};
  const int early = PrepareMaskedArea(args, maskDx, maskDy, area);
  if (early >= 0) return early;
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  kMaskBlendLoops[LoopIndex(c)](area, MakeMaskWeights(args.params), c);
  return 1;
}

int FxMaskBlend(const BlitArgs& args) { return DrawMaskBlend(args, 0, 0); }

}  // namespace emaki
