/*
 * Checks the palette remap effect, which uses a masked field of a source pixel as an index into a
 * palette held in an effect slot and blends the chosen colour into the destination. One test feeds
 * RemapIndex directly; the others fill the palette slot and the surfaces, run the renderer table
 * entry through Draw and read the destination back. The source surface must exist before Draw,
 * which takes its rectangle from that surface's size. ModelRemapPixel repeats the blend in
 * floating point as the reference for the random test.
 */
#include "render/fx_palette_remap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "effects/effect_slots.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

constexpr int kPalette = 4;

// Takes the slot at exactly four bytes a colour, so it holds no entry past the last one given.
void MakePalette(const std::vector<uint32_t>& colours) {
  uint8_t* b = TakeEffectSlot(kPalette, 4 * colours.size());
  std::memcpy(b, colours.data(), 4 * colours.size());
}

// Each lane: c x ((ws + 1) >> 1) >> 7 plus d x ((wd + 1) >> 1) >> 7 plus the
// add, clamped; shifts of negative products round down.
uint32_t ModelRemapPixel(uint32_t c, uint32_t d, const int32_t sw[4], const int32_t dw[4], const int32_t add[4]) {
  int lanes[4];
  for (int i = 0; i < 4; ++i) {
    // Weight 255 becomes 256 >> 1 = 128, which leaves a colour at full strength, and 128 becomes
    // 64, half. The floor matters for negative weights: -255 becomes -127, and a lane of 200 then
    // gives -25400 / 128 = -198.4, taken as -199 where truncation would give -198.
    const int v = static_cast<int>(std::floor(LaneOf(c, i) * ((sw[i] + 1) >> 1) / 128.0)) +
                  static_cast<int>(std::floor(LaneOf(d, i) * ((dw[i] + 1) >> 1) / 128.0)) + add[i];
    lanes[i] = std::min(255, std::max(0, v));
  }
  return FromLanes(lanes);
}

class FxPaletteRemapTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ResetEffectSlots();
  }
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  // Remaps the whole source surface to the destination's top left corner. The parameter words are,
  // in order, the palette slot, the usable entry count, the index mask, the shift and the base;
  // the rest stay zero.
  int Draw(int usable, uint32_t mask, int shift, int base, uint32_t key = kNoColourKey,
           const int32_t* sourceWeights = kPlainSource, const int32_t* destWeights = kNoAdd,
           const int32_t* add = kNoAdd) {
    int32_t params[18] = {kPalette, usable, static_cast<int32_t>(mask), shift, base};
    Call call = CallFor({0, 0, SurfaceSlot(kSourceSlot)->width, SurfaceSlot(kSourceSlot)->height}, 0, 0);
    call.params = params;
    call.key = key;
    call.colourAdd = add;
    BlitArgs args = call.Args();
    args.sourceWeights = sourceWeights;
    args.destWeights = destWeights;
    return CallRenderEntry(51, args);
  }
  // The zero alpha weight is why the plain tests expect alpha 0 in drawn pixels.
  static constexpr int32_t kPlainSource[4] = {255, 255, 255, 0};
};

// Entry i has lanes i, 2i and 3i under alpha 0xAA, so entry 5 is 0xAA050A0F. The entries differ
// from one another, so a wrong index shows up as a wrong colour.
std::vector<uint32_t> Ramp(int n) {
  std::vector<uint32_t> colours;
  for (int i = 0; i < n; ++i) colours.push_back(0xAA000000u | static_cast<uint32_t>(i) * 0x00010203u);
  return colours;
}

TEST(RemapIndexTest, FieldShiftBaseAndClamp) {
  struct Case {
    uint32_t pixel, mask;
    int32_t shift, base, usable, index;
  } const cases[] = {
      {0x000000FF, 0xFF, 0, 0, 16, 15},      {0x0000000F, 0xFF, 0, 0, 16, 15},
      {0x0000000E, 0xFF, 0, 0, 16, 14},      {0x00000002, 0xFF, 0, -4, 16, 0},
      {0x0000AB00, 0xFF00, 8, 1, 256, 0xAC}, {0xFF000000, 0xFFFFFFFF, 0, 0, 16, 0},  // a negative word
      {0x12345678, 0xF0, 4, 0, 16, 7},       {0x12345678, 0xFF, 32, 3, 16, 3},       // no bits past 31
      {0x12345678, 0xFF, -1, 3, 16, 3},
  };
  // The index is the masked field shifted down, plus the base, held to 0..usable - 1: 0xAB00 under
  // mask 0xFF00 and shift 8 is 0xAB, and base 1 makes it 0xAC. A shift of 32 or -1 leaves a field
  // of 0, so only the base 3 remains.
  for (const Case& c : cases) EXPECT_EQ(RemapIndex(c.pixel, c.mask, c.shift, c.base, c.usable), c.index) << c.pixel;
}

TEST_F(FxPaletteRemapTest, BlueSelectsTheEntryAndPlainWeightsStoreAlphaZero) {
  MakePalette(Ramp(32));
  MakeSurface(kSourceSlot, 32, 1, 0);
  // Green and alpha lie outside the mask 0xFF, so they must not influence the index.
  for (int x = 0; x < 32; ++x) PixelOf(kSourceSlot, x, 0) = 0xFF000000u | (0x37 << 8) | static_cast<uint32_t>(x);
  MakeSurface(kDestSlot, 32, 1, 0xFF808080);
  ASSERT_EQ(Draw(16, 0xFF, 0, 0), 1);
  for (int x = 0; x < 32; ++x) {
    // The palette has 32 entries but only 16 are usable, so pixels 16 to 31 show entry 15.
    const uint32_t entry = Ramp(32)[std::min(x, 15)];
    EXPECT_EQ(PixelOf(kDestSlot, x, 0), entry & 0x00FFFFFF) << x;
  }
}

TEST_F(FxPaletteRemapTest, ABaseBelowZeroTakesEntryZero) {
  MakePalette(Ramp(8));
  MakeSurface(kSourceSlot, 4, 1, 0x00000002);
  MakeSurface(kDestSlot, 4, 1, 0);
  ASSERT_EQ(Draw(8, 0xFF, 0, -4), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), Ramp(8)[0] & 0x00FFFFFF);
}

TEST_F(FxPaletteRemapTest, AKeyColouredEntryLeavesTheDestination) {
  MakePalette({0xFF112233, 0xFF00FF00, 0xFF445566});
  MakeSurface(kSourceSlot, 3, 1, 0);
  for (int x = 0; x < 3; ++x) PixelOf(kSourceSlot, x, 0) = static_cast<uint32_t>(x);
  MakeSurface(kDestSlot, 3, 1, 0xFF999999);
  // The key is compared with the palette colour, not the source pixel: source value 1 is no key,
  // but entry 1 is 0xFF00FF00.
  ASSERT_EQ(Draw(3, 0xFF, 0, 0, 0xFF00FF00), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0x00112233u);
  EXPECT_EQ(PixelOf(kDestSlot, 1, 0), 0xFF999999u);
  EXPECT_EQ(PixelOf(kDestSlot, 2, 0), 0x00445566u);
}

TEST_F(FxPaletteRemapTest, WeightsOfEachBlendMatchTheModel) {
  std::mt19937 random(3);
  std::vector<uint32_t> colours(64);
  for (uint32_t& c : colours) c = static_cast<uint32_t>(random());
  MakePalette(colours);
  MakeSurface(kSourceSlot, 37, 5, 0);
  FillRandom(kSourceSlot, random);
  struct Case {
    const char* why;
    int32_t source[4], dest[4], add[4];
  } const cases[] = {
      {"half alpha", {128, 128, 128, 128}, {127, 127, 127, 127}, {0, 0, 0, 0}},
      {"additive", {200, 200, 200, 200}, {255, 255, 255, 255}, {0, 0, 0, 0}},
      {"subtractive", {-255, -255, -255, -255}, {255, 255, 255, 255}, {0, 0, 0, 0}},
      {"toned", {100, 100, 100, 0}, {0, 0, 0, 0}, {40, 20, 10, 0}},
      {"negative add", {255, 255, 255, 255}, {0, 0, 0, 0}, {-30, 5, -300, 0}},
  };
  for (const Case& c : cases) {
    for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
      ActiveRenderPath() = path;
      MakeSurface(kDestSlot, 37, 5, 0);
      FillRandom(kDestSlot, random);
      // Taken before the draw, since the model needs the old destination pixels and turns them
      // into the expected ones in place.
      std::vector<uint32_t> expected = Snapshot(kDestSlot);
      for (int i = 0; i < 37 * 5; ++i) {
        // Mask 0x3F0 with shift 4 reads six bits, 0 to 63, just the range of the 64 colours, so
        // clamping plays no part here.
        const uint32_t entry = colours[RemapIndex(Pixels(kSourceSlot)[i], 0x3F0, 4, 0, 64)];
        expected[i] = ModelRemapPixel(entry, expected[i], c.source, c.dest, c.add);
      }
      ASSERT_EQ(Draw(64, 0x3F0, 4, 0, kNoColourKey, c.source, c.dest, c.add), 1);
      EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 37)) << c.why;
    }
  }
}

TEST_F(FxPaletteRemapTest, UsableEntriesPastThePaletteStopAtItsEnd) {
  MakePalette(Ramp(4));
  MakeSurface(kSourceSlot, 8, 1, 0);
  for (int x = 0; x < 8; ++x) PixelOf(kSourceSlot, x, 0) = static_cast<uint32_t>(x);
  MakeSurface(kDestSlot, 8, 1, 0);
  // Index 7 is below the 1000 entries claimed, yet must stop at 3, the last entry the slot holds.
  ASSERT_EQ(Draw(1000, 0xFF, 0, 0), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 7, 0), Ramp(4)[3] & 0x00FFFFFF);
  // No usable entry, or no palette in the slot: nothing drawn.
  MakeSurface(kDestSlot, 8, 1, 0x12345678);
  ASSERT_EQ(Draw(0, 0xFF, 0, 0), 1);
  SlotRelease(kPalette);
  ASSERT_EQ(Draw(4, 0xFF, 0, 0), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0x12345678u);
}

}  // namespace
}  // namespace emaki::test
