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

inline uint32_t ModelPixel(uint32_t source, uint32_t dest, const PixelModel& m) {
  if (m.key != kNoColourKey && source == m.key) return dest;
  int a = Clamp255(m.alpha);
  const int t = Clamp255(m.toneLevel);
  int mode = m.blendMode;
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
      s[i] = Clamp255(s[i] * k / 128 + static_cast<int16_t>(m.add[i] & 0xFFFF));
    }
  }
  if (mode == 0 && m.constantAlpha) return FromLanes(s);
  int e = a;
  if (!m.constantAlpha) e = mode == 0 ? s[3] : std::max(0, s[3] * (a + 1) - 1) / 256;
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
