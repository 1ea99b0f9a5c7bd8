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
  int a = Clamp255(pm.alpha);
  const int t = Clamp255(pm.toneLevel);
  int mode = pm.blendMode;
  if (mode == 1 && a == 255) mode = 0;
  if (mode < 1 || mode > 3) {
    mode = 0;
    a = 255;
  }
  int s[4];
  int d[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = LaneOf(source, i);
    d[i] = LaneOf(dest, i);
  }
  if (t < 255) {
    for (int i = 0; i < 4; ++i) {
      const int k = i < 3 ? (t + 1) / 2 : 128;
      s[i] = Clamp255(s[i] * k / 128 + static_cast<int16_t>(pm.add[i] & 0xFFFF));
    }
  }
  const int coverage = pm.constantAlpha ? m : std::max(0, s[3] * m - 1) / 256;
  const int e = std::max(0, coverage * (a + 1) - 1) / 256;
  int r[4];
  for (int i = 0; i < 4; ++i) {
    if (mode == 2) {
      r[i] = Clamp255(d[i] + W(s[i], e));
    } else if (mode == 3) {
      r[i] = Clamp255(d[i] - W(s[i], e));
    } else {
      r[i] = Clamp255(W(s[i], e) + W(d[i], 255 - e));
    }
  }
  return FromLanes(r);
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
