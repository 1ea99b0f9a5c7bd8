// Surfaces, objects and pixel comparison for the renderer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "display/surface/surface_table.h"
#include "render/effect_param_slots.h"
#include "render/render_table.h"

namespace emaki::test {

inline constexpr int kSourceSlot = 10;
inline constexpr int kDestSlot = 11;

// Every test starts with empty tables and the fast path.
class RenderTest : public ::testing::Test {
 protected:
  // Reset on both sides of a test, so neither surfaces nor the current draw object pass from one
  // test to the next.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetSurfaceTable();
    ResetRenderState();
    ResetEffectParamSlots();
  }
};

// The slot must hold a surface: an empty one has a null record, which is dereferenced here.
inline uint32_t* Pixels(int slot) { return reinterpret_cast<uint32_t*>(SurfaceSlot(slot)->pixels); }
// Steps by width, not pitch, which holds only while rows have no padding.
inline uint32_t& PixelOf(int slot, int x, int y) { return Pixels(slot)[y * SurfaceSlot(slot)->width + x]; }

// A failed ASSERT leaves only this helper; the calling test goes on.
inline void MakeSurface(int slot, int width, int height, uint32_t colour) {
  ASSERT_EQ(CreateSurfaceSlot(slot, width, height, kSurfaceHeap), 1);
  std::fill(Pixels(slot), Pixels(slot) + width * height, colour);
}

// Takes one number per pixel, row by row, from the caller's generator. Filling two surfaces in
// another order therefore gives both different pixels.
inline void FillRandom(int slot, std::mt19937& random) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  for (int i = 0; i < s->width * s->height; ++i) Pixels(slot)[i] = static_cast<uint32_t>(random());
}

// A copy, so it stays as it was when the slot is redrawn or made anew.
inline std::vector<uint32_t> Snapshot(int slot) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  return {Pixels(slot), Pixels(slot) + s->width * s->height};
}

inline std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// Fails with the first differing pixel and both values.
inline ::testing::AssertionResult SamePixels(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                                             int width) {
  // Must come first: the loop indexes both vectors by the length of the expected one.
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return ::testing::AssertionFailure() << "first difference at (" << i % width << ", " << i / width
                                           << "): expected " << Hex(expected[i]) << ", got " << Hex(actual[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// Tone comes before alpha in DrawObject but after it in these parameters. With constantAlpha false
// the flag is taken out of the defaults, and opacity then comes from the source pixel's alpha.
inline DrawObject Object(int blendMode, int alpha, int toneLevel = 255, bool constantAlpha = true) {
  return DrawObject{constantAlpha ? kDefaultDrawFlags : (kDefaultDrawFlags & ~kConstantAlphaFlag), toneLevel, alpha,
                    blendMode, 0};
}

inline constexpr int32_t kNoAdd[4] = {0, 0, 0, 0};

// A call drawing `source` of kSourceSlot at (x, y) of kDestSlot, clipped to
// both surfaces' bounds the way the composition passes them.
struct Call {
  Rect destRect{};
  Rect destClip{};
  Rect sourceRect{};
  Rect sourceClip{};
  const int32_t* colourAdd = kNoAdd;
  uint32_t key = kNoColourKey;
  bool withDestClip = true;
  bool withSourceClip = true;
  int32_t* params = nullptr;

  // The result points into this Call, so the Call must outlive its use, and a rectangle changed
  // afterwards changes what the renderer sees. A clip switched off is passed as null, not as an
  // empty rectangle.
  BlitArgs Args() const {
    return BlitArgs{kDestSlot,
                    &destRect,
                    withDestClip ? &destClip : nullptr,
                    nullptr,
                    kSourceSlot,
                    &sourceRect,
                    withSourceClip ? &sourceClip : nullptr,
                    nullptr,
                    0,
                    0,
                    0,
                    params,
                    colourAdd,
                    0,
                    key};
  }
};

// The destination gets the source's size, so nothing is scaled: {3, 1, 60, 12} at (5, 2) gives {5,
// 2, 62, 13}. Make both surfaces first, since the clips are read from them here; an empty slot
// leaves an empty clip.
inline Call CallFor(const Rect& source, int x, int y) {
  Call call;
  call.sourceRect = source;
  call.destRect = {x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
  const SurfaceRecord* d = SurfaceSlot(kDestSlot);
  const SurfaceRecord* s = SurfaceSlot(kSourceSlot);
  call.destClip = d ? Rect{0, 0, d->width, d->height} : Rect{};
  call.sourceClip = s ? Rect{0, 0, s->width, s->height} : Rect{};
  return call;
}

// Lane i of a pixel; bytes B, G, R, A.
inline int LaneOf(uint32_t pixel, int lane) { return static_cast<int>((pixel >> (8 * lane)) & 0xFF); }
// The inverse of LaneOf. Each lane is cut to 8 bits so that a negative or large value can't spill
// into its neighbours.
inline uint32_t FromLanes(const int lanes[4]) {
  uint32_t pixel = 0;
  for (int i = 0; i < 4; ++i) pixel |= static_cast<uint32_t>(lanes[i] & 0xFF) << (8 * i);
  return pixel;
}

}  // namespace emaki::test
