// The effects' SSE2 loops against their scalar reference, bit for bit, in
// every loop, on random surfaces, masks, parameters and rectangles.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>

#include "mask_model.h"
#include "render/fx_mask_blend.h"
#include "render/fx_mask_range.h"
#include "render/fx_rotate.h"
#include "render/fx_wave.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

// The tests seed their generators with fixed numbers, so the loop and round in a failure message
// lead back to the same input on the next run.
class FxFastPathTest : public RenderTest {};

// Both ends are included: -4 to 4 has a span of 9 and adds 0 to 8 to low. The span is worked out
// in 64 bits so that high - low cannot overflow. It must not come to zero, which happens when high
// is low - 1, because the remainder would then divide by zero.
int Between(std::mt19937& random, int low, int high) {
  return low + static_cast<int>(random() % static_cast<uint32_t>(int64_t{high} - low + 1));
}

// A weight or bias: mostly small, often at the edges where the 16-bit
// products wrap and the sums saturate.
int32_t Weight(std::mt19937& random) {
  // 65536 + 3 and its like have small low halves, so code that cuts a weight to 16 bits too early
  // or too late gives a visibly different sum.
  static constexpr int32_t kEdges[] = {0,      1,     -1,     2,     128,   -128,      129,      -129,
                                       255,    256,   -256,   257,   32767, -32768,    65535,    65536 + 3,
                                       -65536, 20000, -20000, 12345, 300,   INT32_MAX, INT32_MIN};
  switch (random() % 3) {
    case 0: return Between(random, -4, 4);
    case 1: return kEdges[random() % (sizeof kEdges / sizeof kEdges[0])];
    default: return static_cast<int32_t>(random());
  }
}

// A window bound: inside the mask range, at its edges, or far outside.
int32_t Bound(std::mt19937& random) {
  static constexpr int32_t kEdges[] = {-1, 0, 1, 254, 255, 256, 257, INT32_MIN, INT32_MAX, -300, 1000};
  // Half the bounds lie in or just around the byte range, so that many windows cut through real
  // mask values; the others test the limits.
  return random() % 2 ? Between(random, -2, 257) : kEdges[random() % (sizeof kEdges / sizeof kEdges[0])];
}

// An object for loop `loop` (key x alpha source x mode x tone), the blend
// mode as given before normalisation and alpha often at its extremes.
DrawObject LoopObject(std::mt19937& random, int loop) {
  const int mode = (loop >> 1) & 3;
  int alpha;
  if (mode == 0) {
    alpha = random() % 2 ? 255 : Between(random, -20, 300);
  } else {
    static constexpr int kAlphas[] = {0, 1, 2, 127, 128, 253, 254, 255, -5, 400};
    alpha = random() % 2 ? kAlphas[random() % 10] : Between(random, 0, 255);
    // Mode 1 at 255 is mode 0; keep it in its own loop.
    if (mode == 1 && alpha >= 255) alpha = 254;
  }
  // Mode 0 is sometimes given as 7, a value outside the known modes that these tests count as mode
  // 0.
  const int blendMode = mode == 0 ? (random() % 2 ? 0 : 7) : mode;
  // Toned loops stop at 254 because 255 is the value the untoned loops use. Zero gets extra weight
  // as the other extreme.
  const int tone = (loop & 1) ? (random() % 3 == 0 ? 0 : Between(random, -5, 254)) : 255;
  const uint32_t flags = (loop & 8) ? kDefaultDrawFlags : (kDefaultDrawFlags & ~kConstantAlphaFlag);
  return DrawObject{flags, tone, alpha, blendMode, 0};
}

// Random pixels, with bytes 0, 1, 254 and 255 and the key colour common.
void FillPixels(int slot, std::mt19937& random, uint32_t key) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  static constexpr uint8_t kBytes[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  for (int i = 0; i < s->width * s->height; ++i) {
    uint32_t pixel = static_cast<uint32_t>(random());
    if (random() % 2) {
      pixel = 0;
      for (int lane = 0; lane < 4; ++lane) pixel |= static_cast<uint32_t>(kBytes[random() % 9]) << (8 * lane);
    }
    // About one pixel in six takes the key colour, so that groups of four often mix keyed and
    // drawn pixels. A random 32-bit pixel would hardly ever match the key by chance.
    if (random() % 6 == 0) pixel = key;
    Pixels(slot)[i] = pixel;
  }
}

struct Sizes {
  int sourceWidth, sourceHeight, destWidth, destHeight, maskWidth, maskHeight;
};

// Nothing is smaller than 1, so no surface is empty. Widths that are not multiples of four are
// common, which makes the loops handle leftover pixels as well as whole groups.
Sizes RandomSizes(std::mt19937& random) {
  return {Between(random, 1, 45), Between(random, 1, 12), Between(random, 1, 50),
          Between(random, 1, 12), Between(random, 1, 50), Between(random, 1, 14)};
}

// A source rectangle, also reaching past the surface; a destination
// rectangle anywhere near the surface; clips that may cut both.
struct Placement {
  Rect sourceRect, destRect, destClip, sourceClip;
  bool withDestClip, withSourceClip;
};

Placement RandomPlacement(std::mt19937& random, const Sizes& z) {
  Placement p{};
  const int left = Between(random, -5, z.sourceWidth - 1);
  const int top = Between(random, -3, z.sourceHeight - 1);
  // The right edge may fall up to two left of the left edge, and the bottom one above the top, so
  // empty and reversed rectangles occur too. The lower limits stay below the upper ones because
  // left is at most the width less one, as Between requires.
  p.sourceRect = {left, top, Between(random, left - 2, z.sourceWidth + 5),
                  Between(random, top - 1, z.sourceHeight + 3)};
  const int x = Between(random, -9, z.destWidth);
  const int y = Between(random, -4, z.destHeight);
  p.destRect = {x, y, x + Between(random, -3, z.destWidth), y + Between(random, -3, z.destHeight)};
  // The clips may stick out past the surface or cut into it, and on a very narrow surface the
  // right edge can pass the left and leave nothing to draw.
  p.destClip = {Between(random, -3, 7), Between(random, -2, 3), z.destWidth - Between(random, -3, 7),
                z.destHeight - Between(random, -2, 3)};
  p.sourceClip = {Between(random, -2, 3), Between(random, -2, 2), z.sourceWidth - Between(random, -2, 3),
                  z.sourceHeight - Between(random, -2, 2)};
  // One draw in eight has no destination clip and one in four no source clip, which leaves the
  // bounds to the surfaces themselves.
  p.withDestClip = random() % 8 != 0;
  p.withSourceClip = random() % 4 != 0;
  return p;
}

struct Outcome {
  int returned;
  std::vector<uint32_t> dest;
  std::vector<uint32_t> mask;
};

// Draws once on each path from the same surfaces and compares.
::testing::AssertionResult SameOnBothPaths(const Sizes& z, uint32_t seed, uint32_t key, const DrawObject& object,
                                           const std::function<int(const BlitArgs&)>& draw, const BlitArgs& args) {
  Outcome outcomes[2];
  for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
    // The generator is seeded again in each pass and the surfaces are rebuilt, so the second path
    // starts from the same pixels and not from the first one's output. The arguments name surfaces
    // by slot, so they stay valid across the reset.
    std::mt19937 same(seed);
    ResetSurfaceTable();
    MakeSurface(kSourceSlot, z.sourceWidth, z.sourceHeight, 0);
    MakeSurface(kDestSlot, z.destWidth, z.destHeight, 0);
    MakeSurface(kMaskSlot, z.maskWidth, z.maskHeight, 0);
    FillPixels(kSourceSlot, same, key);
    FillPixels(kDestSlot, same, key);
    FillPixels(kMaskSlot, same, key);
    ActiveRenderPath() = path;
    CurrentDrawObject() = &object;
    // The scalar result goes to index 0 and the fast one to index 1. Scalar runs first, so the
    // fast path is the one left active afterwards.
    const int slot = path == RenderPath::kFast;
    outcomes[slot].returned = draw(args);
    outcomes[slot].dest = Snapshot(kDestSlot);
    outcomes[slot].mask = Snapshot(kMaskSlot);
  }
  // The return value is compared before the pixels, so a path that refuses its input is reported
  // as such and not as a picture difference.
  if (outcomes[0].returned != outcomes[1].returned) {
    return ::testing::AssertionFailure() << "returned " << outcomes[0].returned << " and " << outcomes[1].returned;
  }
  return SamePixels(outcomes[0].dest, outcomes[1].dest, z.destWidth);
}

// The result points into the placement, params and add, so these must outlive it. Callers keep
// them as locals beside the arguments for the length of the draw.
BlitArgs ArgsFor(const Placement& p, int32_t maskSlot, int32_t* params, const int32_t* add, uint32_t key) {
  return BlitArgs{kDestSlot,
                  &p.destRect,
                  p.withDestClip ? &p.destClip : nullptr,
                  nullptr,
                  kSourceSlot,
                  &p.sourceRect,
                  p.withSourceClip ? &p.sourceClip : nullptr,
                  nullptr,
                  maskSlot,
                  0,
                  0,
                  params,
                  add,
                  0,
                  key};
}

void RandomAdd(std::mt19937& random, int32_t (&add)[4]) {
  // Most values lie a little beyond a byte on either side, where adding to a lane crosses its
  // limits. One in four is any 32-bit number.
  for (int32_t& a : add) a = random() % 4 == 0 ? static_cast<int32_t>(random()) : Between(random, -300, 300);
}

uint32_t RandomKey(std::mt19937& random, int loop) {
  // Half the keys are opaque black and half any colour. FillPixels is given the same key, so the
  // surfaces really contain it.
  return (loop & 16) ? (random() % 2 ? 0xFF000000u : static_cast<uint32_t>(random())) : kNoColourKey;
}

enum class MaskEffect { kBlend, kBlendOffset, kRange };

int DrawMaskEffect(MaskEffect effect, const BlitArgs& args) {
  switch (effect) {
    case MaskEffect::kBlend: return FxMaskBlend(args);
    case MaskEffect::kBlendOffset: return FxMaskBlendOffset(args);
    case MaskEffect::kRange: return FxMaskRange(args);
  }
  // The switch handles all three effects, so this is reached only by a value outside the enum.
  return -1;
}

// One effect goes through 32 loops of 40 rounds, 1280 comparisons. The first four params are
// weights and bias for all three effects; what follows them depends on the effect.
void CheckMaskEffect(MaskEffect effect, uint32_t seed) {
  std::mt19937 random(seed);
  for (int loop = 0; loop < 32; ++loop) {
    for (int round = 0; round < 40; ++round) {
      const Sizes z = RandomSizes(random);
      const Placement p = RandomPlacement(random, z);
      const DrawObject object = LoopObject(random, loop);
      const uint32_t key = RandomKey(random, loop);
      int32_t add[4];
      RandomAdd(random, add);
      int32_t params[18] = {};
      for (int i = 0; i < 4; ++i) params[i] = Weight(random);
      if (effect == MaskEffect::kBlendOffset) {
        // The offset may begin before the mask or past its far edge, so reads partly or wholly
        // outside the mask are tested too.
        params[4] = Between(random, -6, z.maskWidth + 3);
        params[5] = Between(random, -4, z.maskHeight + 2);
      }
      if (effect == MaskEffect::kRange) {
        for (int i = 4; i < 7; ++i) params[i] = Bound(random);
      }
      // One call in sixteen passes no params at all. Nothing here says what should happen then,
      // only that both paths do the same.
      const BlitArgs args = ArgsFor(p, kMaskSlot, random() % 16 ? params : nullptr, add, key);
      ASSERT_TRUE(SameOnBothPaths(
          z, static_cast<uint32_t>(random()), key, object,
          [effect](const BlitArgs& a) { return DrawMaskEffect(effect, a); }, args))
          << "loop " << loop << " round " << round;
    }
  }
}

TEST_F(FxFastPathTest, MaskBlendInEveryLoop) { CheckMaskEffect(MaskEffect::kBlend, 1601); }
TEST_F(FxFastPathTest, MaskBlendOffsetInEveryLoop) { CheckMaskEffect(MaskEffect::kBlendOffset, 1602); }
TEST_F(FxFastPathTest, MaskRangeInEveryLoop) { CheckMaskEffect(MaskEffect::kRange, 1603); }

// Whole rows of four-pixel groups, unclipped, so the SIMD loops do nearly
// all of the work; every weight pattern of the 16-bit wrap and saturation.
TEST_F(FxFastPathTest, MaskEffectsOnWideRows) {
  // The table sits around the signed 16-bit limit of 32767. 129 x 255 = 32895 passes it in a
  // single product; 128 x 255 = 32640 fits, but three of them add up to 97920. 65536 + 2 leaves 2
  // in its low 16 bits.
  struct Weights {
    int32_t blue, green, red, bias;
  } const weights[] = {
      {1, 0, 0, 0},
      {0, 0, 1, 0},
      {1, 1, 1, 0},
      {-1, 0, 0, 255},
      {129, 0, 0, 0},
      {256, 0, 0, 0},
      {128, 128, 128, 0},
      {127, 127, 127, -32768},
      {0, 0, 0, 255},
      {0, 0, 0, 32767},
      {-128, -128, -128, 32767},
      {200, -200, 100, -100},
      {65536 + 2, 0, 0, 0},
      {0, 0, 0, 0},
      {3, 5, 7, 11},
  };
  std::mt19937 random(1604);
  const Sizes z{70, 6, 72, 8, 72, 8};
  for (MaskEffect effect : {MaskEffect::kBlend, MaskEffect::kBlendOffset, MaskEffect::kRange}) {
    for (int loop = 0; loop < 32; ++loop) {
      for (const Weights& w : weights) {
        Placement p{};
        // Columns 1 to 69 are 68 pixels, exactly 17 groups of four, with no leftovers. The clips
        // are as large as the surfaces and so cut nothing.
        p.sourceRect = {1, 0, 69, 6};
        p.destRect = {2, 1, 70, 7};
        p.destClip = {0, 0, z.destWidth, z.destHeight};
        p.sourceClip = {0, 0, z.sourceWidth, z.sourceHeight};
        p.withDestClip = p.withSourceClip = true;
        const DrawObject object = LoopObject(random, loop);
        const uint32_t key = RandomKey(random, loop);
        int32_t add[4];
        RandomAdd(random, add);
        int32_t params[18] = {w.blue, w.green, w.red, w.bias, Between(random, 0, 3), Between(random, 0, 2), 0};
        // Places 4 and 5 carry the mask offset for one effect and window bounds for another, so
        // the range effect overwrites what the initialiser put there.
        if (effect == MaskEffect::kRange) {
          params[4] = Between(random, 0, 128);
          params[5] = Between(random, 64, 256);
          params[6] = Between(random, 100, 300);
        }
        const BlitArgs args = ArgsFor(p, kMaskSlot, params, add, key);
        ASSERT_TRUE(SameOnBothPaths(
            z, static_cast<uint32_t>(random()), key, object,
            [effect](const BlitArgs& a) { return DrawMaskEffect(effect, a); }, args))
            << "effect " << static_cast<int>(effect) << " loop " << loop << " weights " << w.blue << " " << w.green
            << " " << w.red << " " << w.bias;
      }
    }
  }
}

// A mask or source that is the destination itself keeps the reference's
// pixel order, on either path.
TEST_F(FxFastPathTest, MaskEffectsOntoTheirOwnSurfaces) {
  std::mt19937 random(1605);
  // The three surfaces have one size because they stand in for each other below; the same
  // rectangles and clips then fit whichever is shared.
  const Sizes z{40, 10, 40, 10, 40, 10};
  for (MaskEffect effect : {MaskEffect::kBlend, MaskEffect::kBlendOffset, MaskEffect::kRange}) {
    for (int loop = 0; loop < 32; ++loop) {
      for (int sameAs = 0; sameAs < 3; ++sameAs) {
        Placement p{};
        p.sourceRect = {Between(random, 0, 4), Between(random, 0, 2), Between(random, 30, 40), Between(random, 6, 10)};
        // Source and destination start a few pixels apart on the same surface. Going left to right
        // from column 0 to column 1, the second pixel reads what the first one wrote, while a
        // group of four loaded at once would read the old values. The fast path has to keep the
        // pixel by pixel result.
        p.destRect = {Between(random, 0, 5), Between(random, 0, 2), 0, 0};
        p.destClip = {0, 0, 40, 10};
        p.sourceClip = {0, 0, 40, 10};
        p.withDestClip = p.withSourceClip = true;
        const DrawObject object = LoopObject(random, loop);
        const uint32_t key = RandomKey(random, loop);
        int32_t add[4];
        RandomAdd(random, add);
        int32_t params[18] = {
            Between(random, -2, 3), 1,  Between(random, 0, 2), Between(random, -50, 200), Between(random, 0, 5),
            Between(random, 0, 3),  200};
        // Case 0 takes the mask from the destination, case 1 the source, and case 2 both.
        BlitArgs args = ArgsFor(p, sameAs == 0 ? kDestSlot : kMaskSlot, params, add, key);
        if (sameAs == 1) args.sourceSurface = kDestSlot;
        if (sameAs == 2) {
          args.sourceSurface = kDestSlot;
          args.param0 = kDestSlot;
        }
        ASSERT_TRUE(SameOnBothPaths(
            z, static_cast<uint32_t>(random()), key, object,
            [effect](const BlitArgs& a) { return DrawMaskEffect(effect, a); }, args))
            << "effect " << static_cast<int>(effect) << " loop " << loop << " same " << sameAs;
      }
    }
  }
}

TEST_F(FxFastPathTest, WaveInEveryLoop) {
  std::mt19937 random(1606);
  for (int loop = 0; loop < 32; ++loop) {
    for (int round = 0; round < 30; ++round) {
      Sizes z = RandomSizes(random);
      // The extra width gives rows long enough for several groups of four. It is added before the
      // placement is chosen, so that rectangles and clips spread over the wider surfaces.
      z.sourceWidth += 20;
      z.destWidth += 20;
      const Placement p = RandomPlacement(random, z);
      const DrawObject object = LoopObject(random, loop);
      const uint32_t key = RandomKey(random, loop);
      int32_t add[4];
      RandomAdd(random, add);
      int32_t params[18] = {Between(random, -12, 12), static_cast<int32_t>(random()), Between(random, -9000, 9000),
                            Between(random, -6, 6),   static_cast<int32_t>(random()), Between(random, -9000, 9000)};
      // Every fifth round swaps the first value, otherwise within -12 to 12, for one that may be
      // as extreme as INT32_MIN.
      if (round % 5 == 0) params[0] = Weight(random);
      const BlitArgs args = ArgsFor(p, 0, random() % 16 ? params : nullptr, add, key);
      ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), key, object, FxWave, args))
          << "loop " << loop << " round " << round;
    }
  }
}

TEST_F(FxFastPathTest, WaveOntoItsOwnSurface) {
  std::mt19937 random(1607);
  // The wave takes no mask, but SameOnBothPaths makes that surface anyway, so it gets the smallest
  // size.
  const Sizes z{40, 12, 40, 12, 1, 1};
  for (int loop = 0; loop < 32; ++loop) {
    Placement p{};
    p.sourceRect = {0, 0, 40, 12};
    p.destRect = {Between(random, -3, 3), Between(random, -2, 2), 0, 0};
    p.destClip = {0, 0, 40, 12};
    p.sourceClip = {0, 0, 40, 12};
    p.withDestClip = p.withSourceClip = true;
    const DrawObject object = LoopObject(random, loop);
    const uint32_t key = RandomKey(random, loop);
    int32_t add[4];
    RandomAdd(random, add);
    int32_t params[18] = {3, 1000, 3000, 2, 500, 7000};
    BlitArgs args = ArgsFor(p, 0, params, add, key);
    // Reading from the destination means that pixels moved earlier can be read again later, so the
    // order of writing shows in the result.
    args.sourceSurface = kDestSlot;
    ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), key, object, FxWave, args)) << "loop " << loop;
  }
}

TEST_F(FxFastPathTest, RotateInEveryLoop) {
  std::mt19937 random(1608);
  static constexpr int32_t kAngles[] = {0, 16384, 32768, 49152, 65536, 1, -1, 8192, 5461, 65535, 40000};
  for (int loop = 0; loop < 32; ++loop) {
    for (int round = 0; round < 30; ++round) {
      Sizes z = RandomSizes(random);
      z.destWidth += 30;
      z.destHeight += 20;
      Placement p = RandomPlacement(random, z);
      // A placement scaled up or down, sometimes far outside the surface.
      const int x = Between(random, -20, z.destWidth + 5);
      const int y = Between(random, -15, z.destHeight + 5);
      // This replaces the rectangle from RandomPlacement but keeps its clips. The size is chosen
      // independently of the source's, so the picture is stretched or shrunk as well as turned.
      p.destRect = {x, y, x + Between(random, -2, 60), y + Between(random, -2, 40)};
      // Every seventh round asks for 80000 x 60000 pixels, of which the surface is a tiny part.
      // Coordinates are then large where drawing begins, and a rounding or overflow difference
      // between the paths would show.
      if (round % 7 == 0) p.destRect = {-40000, -30000, 40000, 30000};
      const DrawObject object = LoopObject(random, loop);
      const uint32_t key = RandomKey(random, loop);
      int32_t add[4];
      RandomAdd(random, add);
      int32_t params[18] = {random() % 2 ? kAngles[random() % 11] : static_cast<int32_t>(random()),
                            Between(random, -10, 50), Between(random, -10, 30)};
      const BlitArgs args = ArgsFor(p, 0, random() % 16 ? params : nullptr, add, key);
      ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), key, object, FxRotate, args))
          << "loop " << loop << " round " << round;
    }
  }
}

// A large turned picture, so the four-pixel groups carry the rows.
TEST_F(FxFastPathTest, RotateOnWideFigures) {
  std::mt19937 random(1609);
  const Sizes z{64, 48, 120, 90, 1, 1};
  for (int loop = 0; loop < 32; ++loop) {
    for (int32_t angle : {0, 3000, 16384, 30000, 45000, 60000}) {
      Placement p{};
      // The source rectangle can reach two pixels past the 64 x 48 surface on any side. No source
      // clip is passed, so the surface's size must bound the reads.
      p.sourceRect = {Between(random, -2, 3), Between(random, -2, 3), Between(random, 55, 66), Between(random, 40, 50)};
      // At its largest the figure ends at column 120 and row 88, inside the 120 x 90 destination,
      // so the clip's small margins are all that cuts it.
      p.destRect = {10, 8, 10 + Between(random, 40, 110), 8 + Between(random, 30, 80)};
      p.destClip = {Between(random, 0, 5), Between(random, 0, 5), 120 - Between(random, 0, 5),
                    90 - Between(random, 0, 5)};
      p.withDestClip = true;
      const DrawObject object = LoopObject(random, loop);
      const uint32_t key = RandomKey(random, loop);
      int32_t add[4];
      RandomAdd(random, add);
      int32_t params[18] = {angle, Between(random, 0, 64), Between(random, 0, 48)};
      const BlitArgs args = ArgsFor(p, 0, params, add, key);
      ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), key, object, FxRotate, args))
          << "loop " << loop << " angle " << angle;
    }
  }
}

}  // namespace
}  // namespace emaki::test
