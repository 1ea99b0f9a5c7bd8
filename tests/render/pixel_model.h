// The pixel pipeline written out lane by lane from its description, for the
// expected values of the tests. Deliberately shares no code with the renderer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render_fixture.h"

namespace emaki::test {

struct PixelModel {
  int blendMode = 0;
  int alpha = 255;
  int toneLevel = 255;
  bool constantAlpha = true;
  uint32_t key = kNoColourKey;
  int add[4] = {0, 0, 0, 0};
};

inline int Clamp255(int v) { return std::min(255, std::max(0, v)); }
inline int W(int c, int w) { return c * ((w + 1) / 2) / 128; }

// The stages every renderer shares before weighting: the mode and alpha as
// the loops normalise them, and the source lanes after the tone stage.
struct ModelLanes {
  int mode;
  int alpha;
  int s[4];
  int d[4];
};

inline ModelLanes ModelPrepare(uint32_t source, uint32_t dest, const PixelModel& m) {
  ModelLanes l;
  l.alpha = Clamp255(m.alpha);
  const int t = Clamp255(m.toneLevel);
  l.mode = m.blendMode;
  if (l.mode == 1 && l.alpha == 255) l.mode = 0;
  if (l.mode < 1 || l.mode > 3) {
    l.mode = 0;
    l.alpha = 255;
  }
  for (int i = 0; i < 4; ++i) {
    l.s[i] = LaneOf(source, i);
    l.d[i] = LaneOf(dest, i);
  }
  if (t < 255) {
    for (int i = 0; i < 4; ++i) {
      const int k = i < 3 ? (t + 1) / 2 : 128;
      l.s[i] = Clamp255(l.s[i] * k / 128 + static_cast<int16_t>(m.add[i] & 0xFFFF));
    }
  }
  return l;
}

// Source over destination at opacity e in the lanes' mode.
inline uint32_t ModelCombine(const ModelLanes& l, int e) {
  int r[4];
  for (int i = 0; i < 4; ++i) {
    if (l.mode == 2) {
      r[i] = Clamp255(l.d[i] + W(l.s[i], e));
    } else if (l.mode == 3) {
      r[i] = Clamp255(l.d[i] - W(l.s[i], e));
    } else {
      r[i] = Clamp255(W(l.s[i], e) + W(l.d[i], 255 - e));
    }
  }
  return FromLanes(r);
}

inline uint32_t ModelPixel(uint32_t source, uint32_t dest, const PixelModel& m) {
  if (m.key != kNoColourKey && source == m.key) return dest;
  const ModelLanes l = ModelPrepare(source, dest, m);
  if (l.mode == 0 && m.constantAlpha) return FromLanes(l.s);
  int e = l.alpha;
  if (!m.constantAlpha) e = l.mode == 0 ? l.s[3] : std::max(0, l.s[3] * (l.alpha + 1) - 1) / 256;
  return ModelCombine(l, e);
}

inline DrawObject ObjectFor(const PixelModel& m) { return Object(m.blendMode, m.alpha, m.toneLevel, m.constantAlpha); }

// One destination pixel of the half-size effect: the four pixels of its
// 2 x 2 block with alpha forced opaque, a keyed one replaced by the
// destination, the four averaged per byte rounding down.
inline uint32_t ModelHalfPixel(uint32_t dest, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                               uint32_t bottomRight, uint32_t key) {
  const uint32_t block[4] = {topLeft, topRight, bottomLeft, bottomRight};
  int kept = 0;
  int sums[4] = {0, 0, 0, 0};
  for (uint32_t pixel : block) {
    const uint32_t opaque = pixel | 0xFF000000u;
    const uint32_t counted = opaque == key ? dest : opaque;
    if (opaque != key) ++kept;
    for (int lane = 0; lane < 4; ++lane) sums[lane] += static_cast<int>((counted >> (8 * lane)) & 0xFF);
  }
  if (kept == 0) return dest;
  uint32_t result = 0;
  for (int lane = 0; lane < 4; ++lane) result |= static_cast<uint32_t>(sums[lane] / 4) << (8 * lane);
  return result;
}

}  // namespace emaki::test
