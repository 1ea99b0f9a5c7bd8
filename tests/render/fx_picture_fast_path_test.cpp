// The blur's and the palette remap's SSE2 loops against their scalar
// reference, bit for bit, on random surfaces, parameters and rectangles;
// and where the picture effects sit in the renderer table.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "effects/effect_slots.h"
#include "render/fx_blur.h"
#include "render/fx_displace.h"
#include "render/fx_mosaic.h"
#include "render/fx_number.h"
#include "render/fx_palette_remap.h"
#include "render/fx_stamp.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

// Both ends are included: Between(random, 0, 255) takes the remainder by 256. low must not exceed
// high; with high one below low the span would be 0, a division by zero.
int Between(std::mt19937& random, int low, int high) {
  return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
}

// Bytes at the edges of the lane arithmetic are common.
void FillEdgy(int slot, std::mt19937& random) {
  // Values at or next to 0, 128 and 255, where rounding and clamping change their result. About
  // half the pixels are built from these; the rest are fully random.
  static constexpr uint8_t kBytes[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  const SurfaceRecord* s = SurfaceSlot(slot);
  for (int i = 0; i < s->width * s->height; ++i) {
    uint32_t pixel = static_cast<uint32_t>(random());
    if (random() % 2) {
      pixel = 0;
      for (int lane = 0; lane < 4; ++lane) pixel |= static_cast<uint32_t>(kBytes[random() % 9]) << (8 * lane);
    }
    Pixels(slot)[i] = pixel;
  }
}

// Draws the same scene on the scalar and the SSE2 path and demands equal pixels, so the tests here
// need no model of the effect. A test fills its sources, picks random parameters and hands Compare
// a function that only draws; a random choice made inside that function would differ between the
// two runs.
class PictureFastPathTest : public RenderTest {
 protected:
  // Clears the palette and map slots the tests take, before the base class tears down.
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  // Runs `draw` once on each path from the same destination and compares.
  template <typename DrawFn>
  void Compare(std::mt19937& random, DrawFn draw, const std::string& why) {
    FillEdgy(kDestSlot, random);
    const std::vector<uint32_t> start = Snapshot(kDestSlot);
    ActiveRenderPath() = RenderPath::kScalar;
    draw();
    const std::vector<uint32_t> scalar = Snapshot(kDestSlot);
    // The second run must blend over the same pixels as the first. When the destination is also
    // the source, this restores the source as well.
    std::memcpy(Pixels(kDestSlot), start.data(), start.size() * 4);
    ActiveRenderPath() = RenderPath::kFast;
    draw();
    ASSERT_TRUE(SamePixels(scalar, Snapshot(kDestSlot), SurfaceSlot(kDestSlot)->width)) << why;
  }
};

TEST_F(PictureFastPathTest, BlurInEveryLayoutAndLoop) {
  std::mt19937 random(21);
  MakeSurface(kSourceSlot, 73, 9, 0);
  MakeSurface(kDestSlot, 61, 9, 0);
  static constexpr int32_t kDecays[] = {0, -1, 1, 2, 1024, 1672, 1673, 2000, 2046, 2047, 9000};
  for (int round = 0; round < 400; ++round) {
    FillEdgy(kSourceSlot, random);
    // Bit 0 picks a tone level, bits 1 and 2 the blend mode and bit 3 the constant alpha flag, so
    // 400 rounds meet each of the 16 combinations 25 times.
    const int loop = round % 16;
    DrawObject object = Object(0, 255);
    const int mode = (loop >> 1) & 3;
    object.blendMode = mode == 0 ? (random() % 2 ? 0 : 9) : mode;
    object.alpha = mode == 0 ? 255 : Between(random, 0, 255);
    if (mode == 1 && object.alpha == 255) object.alpha = 254;
    object.toneLevel = (loop & 1) ? Between(random, -3, 254) : 255;
    if (!(loop & 8)) object.drawFlags &= ~kConstantAlphaFlag;
    int32_t params[18] = {};
    // Draws again until at least one of the two decays is positive; 0 and -1 are in the list, so
    // the other one may still be at or below zero.
    do {
      params[1] = kDecays[random() % 11];
      params[2] = kDecays[random() % 11];
    } while (params[1] <= 0 && params[2] <= 0);
    const int32_t add[4] = {Between(random, 0, 255), Between(random, 0, 255), Between(random, 0, 255), 0};
    const int left = Between(random, 0, 30), top = Between(random, 0, 4);
    // The rectangle stays inside the 73 x 9 source, since its right edge is at most 30 + 43 and
    // its bottom at most 4 + 5, while the destination position lets it hang over any edge of the
    // 61 x 9 surface.
    Call call = CallFor({left, top, left + Between(random, 1, 43), top + Between(random, 1, 5)},
                        Between(random, -8, 40), Between(random, -2, 6));
    if (random() % 2) call.destClip = {Between(random, 0, 10), 0, Between(random, 30, 61), 9};
    call.params = params;
    call.colourAdd = add;
    Compare(
        random,
        [&] {
          // The renderer is pointed at this round's object, which has to outlive both runs.
          CurrentDrawObject() = &object;
          ASSERT_EQ(CallRenderEntry(kBlurEntry, call.Args()), 1);
        },
        "round " + std::to_string(round));
  }
}

TEST_F(PictureFastPathTest, BlurOfASurfaceOntoItself) {
  std::mt19937 random(24);
  MakeSurface(kSourceSlot, 4, 4, 0);
  MakeSurface(kDestSlot, 40, 12, 0);
  for (int round = 0; round < 60; ++round) {
    DrawObject object = Object(round % 2 ? 1 : 0, 200, 255, round % 3 == 0);
    // Rounds take turns: both values set, then only the second, then only the first.
    int32_t params[18] = {0, round % 3 == 1 ? 0 : 1900, round % 3 == 2 ? 0 : 1500};
    const int left = Between(random, 0, 8), top = Between(random, 0, 3);
    // Rows one or two apart in one surface: a later row reads what an
    // earlier one wrote.
    Call call = CallFor({left, top, left + 30, top + 8}, Between(random, 0, 10), top + Between(random, -2, 2));
    // The surface read is the 40 x 12 destination, not the 4 x 4 one, so the clip has to cover
    // that surface.
    call.sourceClip = {0, 0, 40, 12};
    call.params = params;
    BlitArgs args = call.Args();
    args.sourceSurface = kDestSlot;
    Compare(
        random,
        [&] {
          CurrentDrawObject() = &object;
          ASSERT_EQ(CallRenderEntry(kBlurEntry, args), 1);
        },
        "round " + std::to_string(round));
  }
}

TEST_F(PictureFastPathTest, PaletteRemapWithEveryWeight) {
  std::mt19937 random(22);
  MakeSurface(kSourceSlot, 45, 7, 0);
  MakeSurface(kDestSlot, 50, 8, 0);
  // The 300 colours are taken once and refilled in place each round. Usable counts up to 320 go
  // past their end, and shifts of 32 and 33 leave no index bits.
  uint8_t* palette = TakeEffectSlot(3, 4 * 300);
  for (int round = 0; round < 300; ++round) {
    FillEdgy(kSourceSlot, random);
    for (int i = 0; i < 300; ++i) {
      // About one entry in five is the key colour, so that keyed rounds can mix skipped and drawn
      // pixels.
      const uint32_t colour = random() % 5 == 0 ? 0xFF00FF00u : static_cast<uint32_t>(random());
      std::memcpy(palette + 4 * i, &colour, 4);
    }
    int32_t sourceWeights[4], destWeights[4], add[4];
    for (int lane = 0; lane < 4; ++lane) {
      sourceWeights[lane] = Between(random, -255, 255);
      destWeights[lane] = Between(random, 0, 255);
      add[lane] = random() % 3 == 0 ? Between(random, -300, 300) : 0;
    }
    int32_t params[18] = {3, Between(random, 1, 320), static_cast<int32_t>(random()), Between(random, 0, 33),
                          Between(random, -50, 50)};
    // Widths from 1 to 45 include many that are not a multiple of four, the number of 32-bit
    // pixels in an SSE2 register, so leftover pixels at a row's end are compared too.
    Call call =
        CallFor({0, 0, Between(random, 1, 45), Between(random, 1, 7)}, Between(random, -5, 20), Between(random, -2, 3));
    call.params = params;
    call.colourAdd = add;
    call.key = random() % 2 ? 0xFF00FF00u : kNoColourKey;
    BlitArgs args = call.Args();
    args.sourceWeights = sourceWeights;
    args.destWeights = destWeights;
    Compare(
        random, [&] { ASSERT_EQ(CallRenderEntry(kPaletteRemapEntry, args), 1); }, "round " + std::to_string(round));
  }
}

TEST_F(PictureFastPathTest, DisplacementInEveryLoop) {
  std::mt19937 random(23);
  MakeSurface(kSourceSlot, 30, 9, 0);
  MakeSurface(kDestSlot, 34, 12, 0);
  // A second surface of the source's size, given to the effect as param0 below.
  MakeSurface(13, 30, 9, 0);
  uint8_t* map = TakeEffectSlot(4, 8 * 512);
  for (int round = 0; round < 320; ++round) {
    FillEdgy(kSourceSlot, random);
    FillEdgy(13, random);
    // Entries are eight bytes. They start fully random; the next loop then narrows bytes 4 to 7
    // and sets byte 3 to 255 in about a quarter of them, so it has to run second.
    for (int i = 0; i < 8 * 512; ++i) map[i] = static_cast<uint8_t>(random());
    for (int i = 0; i < 512; ++i) {
      map[8 * i + 5] = random() % 2 ? 0 : 0xFF;  // moves of a few pixels either way
      map[8 * i + 7] = random() % 2 ? 0 : 0xFF;
      map[8 * i + 4] %= 4;
      map[8 * i + 6] %= 4;
      if (random() % 4 == 0) map[8 * i + 3] = 255;
    }
    // Laid out as in the blur test, with bit 4 added for the colour key: 320 rounds meet each of
    // the 32 combinations ten times.
    const int loop = round % 32;
    DrawObject object = Object(0, 255);
    const int mode = (loop >> 1) & 3;
    object.blendMode = mode;
    object.alpha = mode == 0 ? 255 : Between(random, 0, 255);
    if (mode == 1 && object.alpha == 255) object.alpha = 254;
    object.toneLevel = (loop & 1) ? Between(random, 0, 254) : 255;
    if (!(loop & 8)) object.drawFlags &= ~kConstantAlphaFlag;
    const int32_t add[4] = {Between(random, 0, 255), Between(random, 0, 255), Between(random, 0, 255), 0};
    int32_t params[18] = {4,
                          Between(random, 0, 3),
                          Between(random, 0, 3),
                          Between(random, 0, 3),
                          Between(random, -300, 300),
                          Between(random, -30, 30),
                          0};
    Call call = CallFor({0, 0, 30, 9}, Between(random, -3, 6), Between(random, -2, 4));
    call.params = params;
    call.colourAdd = add;
    // The key is copied from one of the 30 x 9 = 270 source pixels filled this round, so it is
    // certain to occur in the source; a random key would almost never match.
    call.key = (loop & 16) ? Pixels(kSourceSlot)[random() % 270] : kNoColourKey;
    BlitArgs args = call.Args();
    args.param0 = 13;
    Compare(
        random,
        [&] {
          CurrentDrawObject() = &object;
          ASSERT_EQ(CallRenderEntry(kDisplaceEntry, args), 1);
        },
        "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace emaki::test
