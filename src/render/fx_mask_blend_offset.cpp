#include "render/fx_mask_blend.h"

namespace emaki {

int FxMaskBlendOffset(const BlitArgs& args) {
  if (!args.sourceRect) return 1;
  // Without parameters the mask starts at the mask surface's top-left pixel.
  const int64_t maskX = args.params ? args.params[4] : 0;
  const int64_t maskY = args.params ? args.params[5] : 0;
  return DrawMaskBlend(args, maskX - args.sourceRect->left, maskY - args.sourceRect->top);
}

}  // namespace emaki
