#include "render/fx_mask_range.h"

#include "render/effect_loops.h"
#include "render/masked_area.h"

namespace emaki {
namespace {

struct MaskWindow {
  int32_t low;   // inclusive
  int32_t high;  // exclusive
  int32_t threshold;

  bool Passes(int m) const { return (m >= low && m < high) || m >= threshold; }
};

struct MaskRangeRows {
  template <int kLoop>
  static void Run(const MaskedArea& area, const MaskWeights& weights, const MaskWindow& window,
                  const PixelConstants& c) {
    using L = EffectLoop<kLoop>;
    const int32_t width = area.destRect.right - area.destRect.left;
    const int32_t height = area.destRect.bottom - area.destRect.top;
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* dest = PixelAt(*area.dest, area.destRect.left, area.destRect.top + y);
      const uint32_t* source = PixelAt(*area.source, area.sourceRect.left, area.sourceRect.top + y);
      const uint32_t* mask = PixelAt(*area.mask, area.maskLeft, area.maskTop + y);
      for (int32_t x = 0; x < width; ++x) {
        if (!window.Passes(MaskValue(mask[x], weights))) continue;
        dest[x] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(source[x], dest[x], c);
      }
    }
  }
};

constexpr auto kMaskRangeLoops = EffectLoops<MaskRangeRows>();

}  // namespace

int FxMaskRange(const BlitArgs& args) {
  MaskedArea area{};
  const int early = PrepareMaskedArea(args, 0, 0, area);
  if (early >= 0) return early;
  const PixelConstants c = MakePixelConstants(CurrentDrawObject(), args.colourAdd, args.colourKey);
  const MaskWindow window = args.params ? MaskWindow{args.params[4], args.params[5], args.params[6]} : MaskWindow{};
  kMaskRangeLoops[LoopIndex(c)](area, MakeMaskWeights(args.params), window, c);
  return 1;
}

}  // namespace emaki
