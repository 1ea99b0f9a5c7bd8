// The SSE2 loops against the scalar reference, through every table entry,
// on random surfaces, objects and rectangles.
#include <gtest/gtest.h>

#include <random>

#include "render_fixture.h"

namespace emaki::test {
namespace {

class FastPathTest : public RenderTest {};

// Gives a number from low to high, both included. It needs low <= high: with high one below low
// the divisor would be 0.
int Between(std::mt19937& random, int low, int high) {
  return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
}

// Holds everything one call points at. The BlitArgs built from it carry addresses of these
// members, so it must stay alive and unchanged while both paths draw.
struct RandomCall {
  DrawObject object;
  Rect sourceRect;
  Rect destRect;
  Rect destClip;
  Rect sourceClip;
  int32_t add[4];
  int32_t params[18];
  uint32_t key;
};

RandomCall MakeRandomCall(std::mt19937& random, int sourceWidth, int sourceHeight, int destWidth, int destHeight,
                          bool scaled) {
  // Value initialisation zeroes the parameters, of which only the first gets a random value below.
  RandomCall c{};
  c.object.blendMode = Between(random, 0, 5);
  // Alpha and tone deliberately run past both ends of 0 to 255, so that clamping is compared as
  // well.
  c.object.alpha = Between(random, -20, 300);
  c.object.toneLevel = random() % 2 ? 255 : Between(random, -10, 260);
  c.object.drawFlags = random() % 2 ? kDefaultDrawFlags : 0x10001;
  for (int32_t& a : c.add) a = Between(random, -300, 300);
  c.params[0] = static_cast<int32_t>(random());
  // The edges may hang up to four pixels over the source on each side. Right and bottom are drawn
  // from left and top upward, which keeps the rectangle from inverting but lets it be empty.
  const int left = Between(random, -4, sourceWidth - 1);
  const int top = Between(random, -4, sourceHeight - 1);
  const int right = Between(random, left, sourceWidth + 4);
  const int bottom = Between(random, top, sourceHeight + 4);
  c.sourceRect = {left, top, right, bottom};
  // Mirrors the columns while keeping the end exclusive: left 2 and right 6 become 5 and 1, which
  // walks 5, 4, 3, 2.
  if (scaled && random() % 2) c.sourceRect = {right - 1, top, left - 1, bottom};
  if (scaled && random() % 3 == 0) std::swap(c.sourceRect.top, c.sourceRect.bottom);
  const int x = Between(random, -10, destWidth - 1);
  const int y = Between(random, -10, destHeight - 1);
  c.destRect = {x, y, x + Between(random, 0, destWidth), y + Between(random, 0, destHeight)};
  // On a narrow destination the clip can come out inverted: width 1 with both draws at 4 gives
  // left 4 and right -3.
  c.destClip = {Between(random, -2, 4), Between(random, -2, 4), destWidth - Between(random, -2, 4),
                destHeight - Between(random, -2, 4)};
  c.sourceClip = {0, 0, sourceWidth, sourceHeight};
  // Half of the calls are keyed, with one of the two values that the test plants in the source.
  c.key = random() % 2 ? kNoColourKey : 0xFF000000u | (random() % 2);
  return c;
}

TEST_F(FastPathTest, EveryEntryMatchesTheScalarReference) {
  std::mt19937 random(2024);
  for (int entry = 0; entry < kRenderEntryCount; ++entry) {
    // Only these entries are given mirrored source rectangles.
    const bool scaled = entry >= 8 && entry < 16;
    for (int round = 0; round < 12; ++round) {
      const int sourceWidth = Between(random, 1, 40);
      const int sourceHeight = Between(random, 1, 20);
      const int destWidth = Between(random, 1, 50);
      const int destHeight = Between(random, 1, 20);
      RandomCall c = MakeRandomCall(random, sourceWidth, sourceHeight, destWidth, destHeight, scaled);
      // Drawn once per round and used to restart a generator for each path, so both paths start
      // from identical surfaces.
      const uint32_t seed = static_cast<uint32_t>(random());
      std::vector<uint32_t> results[2];
      int returned[2];
      for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
        std::mt19937 same(seed);
        MakeSurface(kSourceSlot, sourceWidth, sourceHeight, 0);
        MakeSurface(kDestSlot, destWidth, destHeight, 0);
        FillRandom(kSourceSlot, same);
        FillRandom(kDestSlot, same);
        // Seed key pixels (alpha 0xFF, colour 0 or 1) so keyed loops skip some.
        for (int i = 0; i < sourceWidth * sourceHeight; i += 3) {
          if (same() % 2) Pixels(kSourceSlot)[i] = 0xFF000000u | (same() % 2);
        }
        ActiveRenderPath() = path;
        CurrentDrawObject() = &c.object;
        const BlitArgs args{kDestSlot,     &c.destRect, &c.destClip, nullptr, kSourceSlot, &c.sourceRect,
                            &c.sourceClip, nullptr,     0,           0,       0,           c.params,
                            c.add,         0,           c.key};
        // Index 0 holds the scalar result and 1 the fast one.
        const int slot = path == RenderPath::kFast;
        returned[slot] = CallRenderEntry(entry, args);
        results[slot] = Snapshot(kDestSlot);
      }
      ASSERT_EQ(returned[0], returned[1]) << "entry " << entry << " round " << round;
      ASSERT_TRUE(SamePixels(results[0], results[1], destWidth)) << "entry " << entry << " round " << round;
    }
  }
}

// Wide rows, where the four-pixel loops do most of the work.
TEST_F(FastPathTest, WideRowsInEveryLoop) {
  std::mt19937 random(99);
  // As in the model test for unscaled draws, the loop number's bits choose the variant: 2 and 4
  // give the blend mode, and 16 turns the key on.
  for (int loop = 0; loop < 32; ++loop) {
    for (bool scaled : {false, true}) {
      DrawObject object{(loop & 8) ? kDefaultDrawFlags : 0x10001, (loop & 1) ? Between(random, 0, 254) : 255,
                        Between(random, 0, 255), (loop >> 1) & 3, 0};
      int32_t add[4] = {Between(random, -50, 50), Between(random, -50, 50), Between(random, -50, 50), 0};
      const uint32_t key = (loop & 16) ? 0xFF000000u : kNoColourKey;
      const Rect source{3, 2, 203, 22};
      // The unscaled destination matches the source's 200 by 20. The scaled one is 297 by 28 and
      // reaches over the clip on both sides, so its rows start seven columns in and stop at 256.
      const Rect dest = scaled ? Rect{-7, 1, 290, 29} : Rect{5, 4, 205, 24};
      const Rect clip{0, 0, 256, 32};
      const Rect sourceClip{0, 0, 208, 24};
      std::vector<uint32_t> results[2];
      for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
        std::mt19937 same(loop);
        MakeSurface(kSourceSlot, 208, 24, 0);
        MakeSurface(kDestSlot, 256, 32, 0);
        FillRandom(kSourceSlot, same);
        FillRandom(kDestSlot, same);
        // A step of five against groups of four puts key pixels at every position within a group:
        // 0, 5, 10 and 15 fall at positions 0, 1, 2 and 3.
        for (int i = 0; i < 208 * 24; i += 5) Pixels(kSourceSlot)[i] = 0xFF000000u;
        ActiveRenderPath() = path;
        CurrentDrawObject() = &object;
        const BlitArgs args{kDestSlot, &dest, &clip, nullptr, kSourceSlot, &source, &sourceClip, nullptr,
                            0,         0,     0,     nullptr, add,         0,       key};
        // Entry 8 stands for the scaled draws and entry 0 for the unscaled ones.
        ASSERT_EQ(CallRenderEntry(scaled ? 8 : 0, args), 1);
        results[path == RenderPath::kFast] = Snapshot(kDestSlot);
      }
      ASSERT_TRUE(SamePixels(results[0], results[1], 256)) << "loop " << loop << (scaled ? " scaled" : "");
    }
  }
}

}  // namespace
}  // namespace emaki::test
