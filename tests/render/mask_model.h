// The mask value and the mask blend pixel written out from their description,
// for the expected values of the mask effect tests. Shares no code with the
// renderer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixel_model.h"

namespace emaki::test {

inline constexpr int kMaskSlot = 12;

inline int Low16(int64_t v) {
  int r = static_cast<int>(((v % 65536) + 65536) % 65536);
  return r >= 32768 ? r - 65536 : r;
}
inline int Sat16(int v) { return std::min(32767, std::max(-32768, v)); }

// weights: blue, green, red, bias as passed in P1..P4.
inline int ModelMaskValue(uint32_t mask, const int32_t weights[4]) {
  const int b = Low16(int64_t{LaneOf(mask, 0)} * Low16(weights[0]));
  const int g = Low16(int64_t{LaneOf(mask, 1)} * Low16(weights[1]));
  const int r = Low16(int64_t{LaneOf(mask, 2)} * Low16(weights[2]));
  return Clamp255(Sat16(Sat16(Sat16(b + g) + r) + Low16(weights[3])));
}

inline uint32_t ModelMaskBlend(uint32_t source, uint32_t dest, int m, const PixelModel& pm) {
  if (pm.key != kNoColourKey && source == pm.key) return dest;
  const ModelLanes l = ModelPrepare(source, dest, pm);
  const int coverage = pm.constantAlpha ? m : std::max(0, l.s[3] * m - 1) / 256;
  return ModelCombine(l, std::max(0, coverage * (l.alpha + 1) - 1) / 256);
}

// Every combination of key, alpha source, mode and tone the loops choose by.
inline std::vector<PixelModel> AllLoopModels(uint32_t key) {
  std::vector<PixelModel> models;
  for (int keyed = 0; keyed < 2; ++keyed) {
    for (int constant = 0; constant < 2; ++constant) {
      for (int mode = 0; mode < 4; ++mode) {
        for (int tone = 0; tone < 2; ++tone) {
          PixelModel m;
          m.blendMode = mode;
          m.alpha = mode == 0 ? 255 : 100 + 40 * mode;
          m.toneLevel = tone ? 170 : 255;
          m.constantAlpha = constant != 0;
          m.key = keyed ? key : kNoColourKey;
          m.add[0] = 30;
          m.add[1] = -20;
          m.add[2] = 70;
          m.add[3] = -5;
          models.push_back(m);
        }
      }
    }
  }
  return models;
}

}  // namespace emaki::test
