/*
 * Draws through BlitUnscaled on small surfaces held in numbered slots and checks the pixels it
 * leaves behind. Each test fills the slots with MakeSurface, builds a Call from a source rectangle
 * and a destination corner, changes the fields it is about, and passes Args() to the blit. The
 * draw object does not travel in those arguments: it is reached through the pointer behind
 * CurrentDrawObject(), which has to be set before a blit that depends on it. Single pixels are
 * compared with hand-worked values, whole random surfaces with PixelModel, and clipping with
 * pixels that encode their own position.
 */
#include "render/blit_unscaled.h"

#include <gtest/gtest.h>

#include <random>

#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

class BlitUnscaledTest : public RenderTest {};

// One source pixel over one destination pixel.
uint32_t DrawOne(uint32_t source, uint32_t dest, const DrawObject& object, const int32_t* add = kNoAdd,
                 uint32_t key = kNoColourKey) {
  MakeSurface(kSourceSlot, 1, 1, source);
  MakeSurface(kDestSlot, 1, 1, dest);
  Call call = CallFor({0, 0, 1, 1}, 0, 0);
  call.colourAdd = add;
  call.key = key;
  // The blit sees only this pointer, so the object must outlive the call. A temporary passed by a
  // caller lives to the end of its full expression, which covers the blit; any later draw has to
  // set the pointer anew.
  CurrentDrawObject() = &object;
  EXPECT_EQ(BlitUnscaled(call.Args()), 1);
  return PixelOf(kDestSlot, 0, 0);
}

TEST_F(BlitUnscaledTest, WorkedExamples) {
  // The hexadecimal values repeat one number in all four lanes where the arithmetic is being
  // shown, so one sum gives the whole pixel: 100 + 50 = 150 is 0x96, and 78 + 60 = 138 is 0x8A.
  // The alpha lane is blended like the colour lanes.
  struct Case {
    const char* why;
    DrawObject object;
    uint32_t source;
    uint32_t dest;
    uint32_t expected;
  } cases[] = {
      {"mode 1 at 128: W(200,128) + W(100,127) = 100 + 50", Object(1, 128), 0xC8C8C8C8, 0x64646464, 0x96969696},
      {"mode 1 at 100: W(200,100) + W(100,155) = 78 + 60", Object(1, 100), 0xC8C8C8C8, 0x64646464, 0x8A8A8A8A},
      {"mode 1 at 255 draws like mode 0", Object(1, 255), 0x12345678, 0x9ABCDEF0, 0x12345678},
      {"blend mode 7 draws opaque", Object(7, 40), 0x12345678, 0x9ABCDEF0, 0x12345678},
      {"mode 2 at constant 255 adds exactly", Object(2, 255), 0x01020304, 0x10203040, 0x11223344},
      {"mode 2 clamps at 255", Object(2, 255), 0x80808080, 0x90909090, 0xFFFFFFFF},
      {"mode 2, per-pixel alpha 255 at Alpha 255 adds W(c,254)", Object(2, 255, 255, false), 0xFFFFFFFF, 0x00000000,
       0xFDFDFDFD},
      {"mode 3 subtracting opaque white clamps every lane at 0", Object(3, 255), 0xFFFFFFFF, 0xFF808080, 0x00000000},
      {"per-pixel mode 0: alpha 0 leaves the destination", Object(0, 255, 255, false), 0x00FFFFFF, 0x80402010,
       0x80402010},
      {"per-pixel mode 0: alpha 255 copies", Object(0, 255, 255, false), 0xFF123456, 0x80402010, 0xFF123456},
      {"alpha above 255 is clamped", Object(1, 1000), 0x12345678, 0x9ABCDEF0, 0x12345678},
  };
  // Both sides go through Hex so that a failure prints pixels in the same notation as the table.
  for (const Case& c : cases) EXPECT_EQ(Hex(DrawOne(c.source, c.dest, c.object)), Hex(c.expected)) << c.why;
}

TEST_F(BlitUnscaledTest, PerPixelAlphaAtFullSourceIsWeight254) {
  // s = 255 at Alpha 255 in modes 1..3: e = (255 * 256 - 1) >> 8 = 254.
  for (int mode : {1, 2, 3}) {
    // Every colour lane is 200 over 100, so checking lane 0 alone is enough for the colours.
    const uint32_t source = 0xFF000000 | 0xC8C8C8;
    const uint32_t dest = 0xFF646464;
    // Even a fully opaque source pixel falls one short of 255 here, unlike constant alpha 255,
    // which adds the colour exactly in WorkedExamples.
    const int e = 254;
    int expected;
    if (mode == 2) {
      expected = std::min(255, 100 + W(200, e));
    } else if (mode == 3) {
      // 200 weighted by 254 is already more than the destination's 100, so this case also
      // exercises the clamp at 0.
      expected = std::max(0, 100 - W(200, e));
    } else {
      // Alpha 255 in mode 1 is mode 0, where e is the alpha byte itself.
      expected = 200;
    }
    const uint32_t got = DrawOne(source, dest, Object(mode, 255, 255, false));
    EXPECT_EQ(LaneOf(got, 0), expected) << "mode " << mode;
  }
  // Alpha 254 keeps mode 1: e = (255 * 255 - 1) >> 8 = 253.
  EXPECT_EQ(LaneOf(DrawOne(0xFFC8C8C8, 0xFF646464, Object(1, 254, 255, false)), 0), W(200, 253) + W(100, 2));
}

TEST_F(BlitUnscaledTest, ToneZeroPaintsTheToneColourAndKeepsAlpha) {
  // ToneColour 0x00FF8000 at tone 0: add vector (0, 128, 255, 0).
  const int32_t add[4] = {0, 128, 255, 0};
  // The sources differ in alpha as well as colour. The expected value keeps only their top byte,
  // and nothing of the 0xAA destination may show through, not even for source alpha 0: 0x12345678
  // gives 0x12FF8000.
  for (uint32_t source : {0x12345678u, 0xFFFFFFFFu, 0x00000000u, 0x7F010203u}) {
    const uint32_t got = DrawOne(source, 0xAAAAAAAA, Object(0, 255, 0), add);
    EXPECT_EQ(Hex(got), Hex((source & 0xFF000000u) | 0x00FF8000u)) << Hex(source);
  }
}

TEST_F(BlitUnscaledTest, KeyIsComparedBeforeTone) {
  // At tone 0 this vector turns any source colour white, so black surviving or the destination
  // surviving can be told apart from a toned draw.
  const int32_t add[4] = {255, 255, 255, 0};
  // Toning would turn the key pixel white; it is skipped instead.
  EXPECT_EQ(Hex(DrawOne(0xFF000000, 0x11223344, Object(0, 255, 0), add, 0xFF000000)), Hex(0x11223344));
  // The whole pixel, alpha included, is compared.
  EXPECT_EQ(Hex(DrawOne(0x00000000, 0x11223344, Object(0, 255, 0), add, 0xFF000000)), Hex(0x00FFFFFF));
}

TEST_F(BlitUnscaledTest, ColourAddUsesTheLow16BitsSigned) {
  // 0x1FFFF has low half 0xFFFF = -1; 0x10005 has low half 5.
  const int32_t add[4] = {0x1FFFF, 0x10005, -300, 0};
  // Tone 128 halves the source before the addition. Blue becomes 50 - 1 = 49 (0x31), green 50 + 5
  // = 55 (0x37), red 50 - 300 clamps to 0, and alpha stays 0xFF.
  const uint32_t got = DrawOne(0xFF646464, 0, Object(0, 255, 128), add);
  // k = 64: 100 -> 50, then -1, +5, -300 (clamped to 0).
  EXPECT_EQ(Hex(got), Hex(0xFF003731));
}

// Every combination of key, alpha source, mode and tone, on random
// surfaces, against the model.
TEST_F(BlitUnscaledTest, EveryLoopMatchesTheModel) {
  // The fixed seed makes a failure repeatable. The generator runs on across both render paths, so
  // they get different pixels; each path is held to the model, not to the other path.
  std::mt19937 random(5);
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
    ActiveRenderPath() = path;
    // The bits of the loop number choose the variant: 1 turns toning on, 2 and 4 give the blend
    // mode, 8 selects constant alpha and 16 turns the key on. Loop 21, for example, is toned, mode
    // 2, per-pixel alpha and keyed.
    for (int loop = 0; loop < 32; ++loop) {
      PixelModel m;
      m.blendMode = (loop >> 1) & 3;
      // The remainder is at most 254, because alpha 255 makes mode 1 draw like mode 0 and the mode
      // under test would not be reached.
      m.alpha = m.blendMode == 0 ? 255 : static_cast<int>(random() % 255);
      m.toneLevel = loop & 1 ? static_cast<int>(random() % 255) : 255;
      m.constantAlpha = loop & 8;
      for (int& a : m.add) a = static_cast<int>(random() % 200) - 60;
      MakeSurface(kSourceSlot, 23, 7, 0);
      MakeSurface(kDestSlot, 31, 9, 0);
      FillRandom(kSourceSlot, random);
      FillRandom(kDestSlot, random);
      // Keyed loops: make sure some pixels equal the key.
      if (loop & 16) {
        // Pixel (3, 2) lies inside the source rectangle, so at least one drawn pixel matches the
        // key even without the row seeded next.
        m.key = PixelOf(kSourceSlot, 3, 2);
        // Of these columns, 3, 6, 9, 12, 15 and 18 fall inside the rectangle, which mixes skipped
        // and drawn pixels within one row.
        for (int x = 0; x < 23; x += 3) PixelOf(kSourceSlot, x, 4) = m.key;
      }
      const DrawObject object = ObjectFor(m);
      CurrentDrawObject() = &object;
      // The rectangle is 19 by 6. Since 19 is no multiple of four, each row also has pixels that
      // do not fill a group of four.
      Call call = CallFor({2, 1, 21, 7}, 5, 2);
      int32_t add[4] = {m.add[0], m.add[1], m.add[2], m.add[3]};
      call.colourAdd = add;
      call.key = m.key;
      // Starting from the destination as it stands means that pixels outside the drawn rectangle
      // must come through unchanged too.
      std::vector<uint32_t> expected = Snapshot(kDestSlot);
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 19; ++x) {
          // The index maps the rectangle's corner to destination (5, 2) on a surface 31 pixels
          // wide, while the source is read from (2, 1).
          uint32_t& d = expected[(2 + y) * 31 + 5 + x];
          d = ModelPixel(PixelOf(kSourceSlot, 2 + x, 1 + y), d, m);
        }
      }
      ASSERT_EQ(BlitUnscaled(call.Args()), 1);
      ASSERT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 31)) << "loop " << loop << " path " << int(path);
    }
  }
}

TEST_F(BlitUnscaledTest, DestinationTakesTheSourceSize) {
  MakeSurface(kSourceSlot, 4, 4, 0xFF0000FF);
  MakeSurface(kDestSlot, 8, 8, 0);
  Call call = CallFor({0, 0, 2, 3}, 1, 1);
  // Taken literally, the destination rectangle would now be six columns by one row; the drawn area
  // must stay the source's two columns by three rows.
  call.destRect.right = 7;  // disagrees with the source size
  call.destRect.bottom = 2;
  ASSERT_EQ(BlitUnscaled(call.Args()), 1);
  int drawn = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 4;
      EXPECT_EQ(PixelOf(kDestSlot, x, y), inside ? 0xFF0000FFu : 0u) << x << "," << y;
      drawn += inside;
    }
  }
  // The sum counts the cells the loop expected to be drawn, 2 x 3, and so confirms the test's own
  // area formula.
  EXPECT_EQ(drawn, 6);
}

TEST_F(BlitUnscaledTest, SourceClipMovesTheDestination) {
  // Source (-10, 0, 50, 40) against (0, 0, 64, 64): the destination's left
  // moves right by 10, so destination column 10 shows source column 0.
  MakeSurface(kSourceSlot, 64, 64, 0);
  MakeSurface(kDestSlot, 100, 64, 0);
  for (int y = 0; y < 64; ++y) {
    // Each pixel carries its column in the low byte and its row in the next one, so a destination
    // pixel tells which source pixel it came from. The opaque alpha separates source pixel (0, 0)
    // from the untouched zero background.
    for (int x = 0; x < 64; ++x) PixelOf(kSourceSlot, x, y) = 0xFF000000u | (y << 8) | x;
  }
  Call call = CallFor({-10, 0, 50, 40}, 0, 0);
  ASSERT_EQ(BlitUnscaled(call.Args()), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 9, 0), 0u);
  EXPECT_EQ(PixelOf(kDestSlot, 10, 0), 0xFF000000u);
  // The last drawn column is 59, and 59 - 10 gives source column 49, the last one before the
  // rectangle's right edge at 50.
  EXPECT_EQ(PixelOf(kDestSlot, 59, 39), 0xFF000000u | (39 << 8) | 49);
  EXPECT_EQ(PixelOf(kDestSlot, 60, 39), 0u);
  EXPECT_EQ(PixelOf(kDestSlot, 10, 40), 0u);
}

TEST_F(BlitUnscaledTest, DestinationClipCutsAndSourceFollows) {
  MakeSurface(kSourceSlot, 8, 8, 0);
  MakeSurface(kDestSlot, 8, 8, 0);
  for (int i = 0; i < 64; ++i) Pixels(kSourceSlot)[i] = 0xFF000000u | i;
  Call call = CallFor({0, 0, 8, 8}, -2, 0);
  // The corner at -2 drops source columns 0 and 1, and this clip keeps five columns and three
  // rows, so source columns 2 to 6 are what remains.
  call.destClip = {0, 0, 5, 3};
  ASSERT_EQ(BlitUnscaled(call.Args()), 1);
  std::vector<uint32_t> expected(64, 0);
  for (int y = 0; y < 3; ++y) {
    // The + 2 is the shift from the cut left edge: destination (0, 1) must show source number 10.
    for (int x = 0; x < 5; ++x) expected[y * 8 + x] = 0xFF000000u | (y * 8 + x + 2);
  }
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 8));
}

TEST_F(BlitUnscaledTest, ResultsForEmptyAndMissing) {
  MakeSurface(kSourceSlot, 4, 4, 0xFFFFFFFF);
  Call call = CallFor({0, 0, 4, 4}, 0, 0);
  call.destClip = {0, 0, 4, 4};
  // No destination surface has been made in this test yet, so the result depends on the fixture
  // starting with that slot empty.
  EXPECT_EQ(BlitUnscaled(call.Args()), 0) << "empty destination slot";
  // Left equals right, so the rectangle has no width. The next two calls differ only in whether
  // clipping runs, which decides whether the missing destination is noticed.
  Call empty = CallFor({2, 0, 2, 4}, 0, 0);
  empty.withSourceClip = false;
  empty.withDestClip = false;
  EXPECT_EQ(BlitUnscaled(empty.Args()), 0) << "an unclipped empty rectangle still meets the slot test";
  empty.withSourceClip = true;
  empty.sourceClip = {0, 0, 4, 4};
  EXPECT_EQ(BlitUnscaled(empty.Args()), 1) << "clipping emptied it before the slot test";
  MakeSurface(kDestSlot, 4, 4, 0);
  Call inverted = CallFor({3, 0, 1, 4}, 0, 0);
  // Right lies left of left here. With both surfaces present this counts as nothing to draw: the
  // result is 1 and the destination stays zero.
  EXPECT_EQ(BlitUnscaled(inverted.Args()), 1);
  EXPECT_EQ(Pixels(kDestSlot)[0], 0u);
  const Call whole = CallFor({0, 0, 4, 4}, 0, 0);
  BlitArgs outside = whole.Args();
  // Both slots hold surfaces by now, so a result of 0 can only come from the slot number.
  outside.sourceSurface = 5000;
  EXPECT_EQ(BlitUnscaled(outside), 0) << "a slot number outside the table counts as empty";
  outside.sourceSurface = -1;
  EXPECT_EQ(BlitUnscaled(outside), 0);
}

// Bounds: without clips the rectangles are still kept inside both surfaces;
// the pixels inside are those a clipped call draws.
TEST_F(BlitUnscaledTest, UnclippedCallStaysInsideBothSurfaces) {
  MakeSurface(kSourceSlot, 6, 6, 0);
  for (int i = 0; i < 36; ++i) Pixels(kSourceSlot)[i] = 0xFF000000u | i;
  MakeSurface(kDestSlot, 5, 5, 0);
  // The rectangle hangs over the source on all sides, and its destination over the target's left,
  // right and bottom. What both surfaces share is source columns and rows 0 to 2, landing on
  // destination 2 to 4.
  Call clipped = CallFor({-3, -1, 9, 7}, -1, 1);
  ASSERT_EQ(BlitUnscaled(clipped.Args()), 1);
  const std::vector<uint32_t> expected = Snapshot(kDestSlot);
  // A fresh destination is needed, or pixels left by the clipped call would hide ones the
  // unclipped call failed to draw.
  MakeSurface(kDestSlot, 5, 5, 0);
  Call unclipped = clipped;
  unclipped.withDestClip = false;
  unclipped.withSourceClip = false;
  ASSERT_EQ(BlitUnscaled(unclipped.Args()), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 5));
  // Destination (x, y) shows source (x - 2, y - 2).
  EXPECT_EQ(PixelOf(kDestSlot, 2, 2), 0xFF000000u | (0 * 6 + 0));
}

TEST_F(BlitUnscaledTest, DrawingOntoItselfRereadsWrittenPixels) {
  // Forward order with no overlap handling: a copy one pixel to the right
  // smears the first pixel along the row.
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
    // Both paths have to give the smear. A loop that loaded several pixels before storing any
    // would leave 0, 0, 1, 2 and so on instead of repeating pixel 0.
    ActiveRenderPath() = path;
    MakeSurface(kSourceSlot, 8, 1, 0);
    for (int x = 0; x < 8; ++x) PixelOf(kSourceSlot, x, 0) = 0xFF000000u | x;
    const Call call = CallFor({0, 0, 7, 1}, 1, 0);
    BlitArgs args = call.Args();
    const Rect clip{0, 0, 8, 1};
    // Pointing the destination at the source's slot is what makes the two areas overlap.
    args.destSurface = kSourceSlot;
    args.destClip = &clip;
    const Rect source{0, 0, 7, 1};
    const Rect dest{1, 0, 8, 1};
    args.sourceRect = &source;
    args.destRect = &dest;
    args.sourceClip = &clip;
    ASSERT_EQ(BlitUnscaled(args), 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelOf(kSourceSlot, x, 0), 0xFF000000u) << x;
  }
}

}  // namespace
}  // namespace emaki::test
