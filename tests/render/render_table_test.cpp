/*
 * Follows a draw from the choice of a table entry, through the renderer stored there, to the
 * pixels it writes. SelectRenderEntry turns key, blend mode, alpha, tone, scaling and effect into
 * an index, and CallRenderEntry runs the renderer at that index. The remaining tests cover the
 * stepping values for scaling, the default draw object and the start-up check. The fixture empties
 * the tables around each test, so a test that draws has to make its surfaces first.
 */
#include "render/render_table.h"

#include <gtest/gtest.h>

#include "render/blit_scaled.h"
#include "render/blit_unscaled.h"
#include "render/fx_fill.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

class RenderTableTest : public RenderTest {};

TEST_F(RenderTableTest, EntryChoice) {
  // A choice lists key, blend mode, alpha, tone, scaled and effect kind. In the expected entries a
  // key adds 1, tone alone 4, blending 6 with or without tone, and scaling 8: key, blend and scale
  // give 1 + 6 + 8 = 15. An effect kind k overrides all of these and gives 31 + k.
  struct Case {
    const char* why;
    RenderEntryChoice choice;
    int entry;
  } cases[] = {
      {"plain", {kNoColourKey, 0, 255, 255, false, 0}, 0},
      {"plain scaled", {kNoColourKey, 0, 255, 255, true, 0}, 8},
      {"key + alpha 128 + tone 200", {0xFF00FF, 1, 128, 200, false, 0}, 7},
      {"key + alpha 128 + tone 200, scaled", {0xFF00FF, 1, 128, 200, true, 0}, 15},
      {"key only", {0, 0, 255, 255, false, 0}, 1},
      {"mode 1 at 255 unscaled is plain", {kNoColourKey, 1, 255, 255, false, 0}, 0},
      {"mode 1 at 255 scaled blends", {kNoColourKey, 1, 255, 255, true, 0}, 14},
      {"additive", {kNoColourKey, 2, 255, 255, false, 0}, 6},
      {"subtractive", {kNoColourKey, 3, 10, 255, false, 0}, 6},
      {"additive at 0 draws nothing", {kNoColourKey, 2, 0, 255, false, 0}, -1},
      {"subtractive below 0 draws nothing", {kNoColourKey, 3, -5, 255, false, 0}, -1},
      {"tone only", {kNoColourKey, 0, 255, 0, false, 0}, 4},
      {"other blend modes are plain", {kNoColourKey, 7, 100, 255, false, 0}, 0},
      {"effect 0 (kind 1)", {kNoColourKey, 0, 255, 255, false, 1}, 32},
      {"effect 4 (kind 5) ignores scale and key", {0, 2, 10, 0, true, 5}, 36},
      {"effect 47 (kind 48)", {kNoColourKey, 0, 255, 255, false, 48}, 79},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectRenderEntry(c.choice), c.entry) << c.why;
}

TEST_F(RenderTableTest, TableHoldsTheCoreRenderers) {
  for (int entry = 0; entry < 32; ++entry) {
    // Only 8 to 15 scale; 24 to 31 also have bit 3 set but draw unscaled.
    const Renderer expected = (entry & 8) && entry < 16 ? &BlitScaled : &BlitUnscaled;
    EXPECT_EQ(RenderTable[entry], expected) << entry;
  }
  EXPECT_EQ(RenderTable[32], &FxFill);
  // Effects without a renderer of their own draw unscaled.
  for (int effect : {4, 5, 8, 14, 16, 24, 28, 30, 33, 36, 47}) {
    // Effect 47 is entry 79, the last one, which is why 80 counts as outside in the next test.
    EXPECT_EQ(RenderTable[32 + effect], &BlitUnscaled) << effect;
  }
}

// -1 has to be accepted here because SelectRenderEntry returns it for a draw that would change
// nothing.
TEST_F(RenderTableTest, EntryOutsideTheTableDrawsNothing) {
  MakeSurface(kSourceSlot, 2, 2, 0xFFFFFFFF);
  MakeSurface(kDestSlot, 2, 2, 0);
  const Call call = CallFor({0, 0, 2, 2}, 0, 0);
  for (int entry : {-1, 80, 1000}) {
    EXPECT_EQ(CallRenderEntry(entry, call.Args()), 0) << entry;
    EXPECT_EQ(Pixels(kDestSlot)[0], 0u);
  }
  // The same call draws through a valid entry, so the untouched pixels above were due to the entry
  // number alone.
  EXPECT_EQ(CallRenderEntry(0, call.Args()), 1);
  EXPECT_EQ(Pixels(kDestSlot)[3], 0xFFFFFFFFu);
}

// The expected fields are the sign, the whole step, the fraction in 1/65536 and a zero. For -300
// onto 200 the step is -1.5: sign -1, whole -1, fraction 32768. A zero source, or a destination of
// zero or less, gives all zeros.
TEST_F(RenderTableTest, SetupDdaStep) {
  struct Case {
    int32_t source;
    int32_t dest;
    DdaStep expected;
  } cases[] = {
      {-300, 200, {-1, -1, 32768, 0}},  {0, 200, {0, 0, 0, 0}},           {300, 0, {0, 0, 0, 0}},
      {300, -5, {0, 0, 0, 0}},          {32768, 65536, {1, 0, 32768, 0}},  // 100 onto 200
      {131072, 65536, {1, 2, 0, 0}},                                       // 200 onto 100
      {98304, 65536, {1, 1, 32768, 0}},                                    // 3 onto 2
      {-65536, 65536, {-1, -1, 0, 0}},                                     // mirrored, same size
      {100, 3, {1, 33, 21846, 0}},                                         // 1/3 of the destination unit, rounded up
  };
  for (const Case& c : cases) {
    // Filled with 9 so that a field the function leaves unwritten shows up, even where zeros are
    // expected.
    DdaStep step{9, 9, 9, 9};
    SetupDdaStep(step, c.source, c.dest);
    EXPECT_EQ(step, c.expected) << c.source << " onto " << c.dest;
  }
}

TEST_F(RenderTableTest, PlainCopyLeavesTheDefaultObjectCurrent) {
  EXPECT_EQ(CurrentDrawObject(), nullptr);
  UseDefaultDrawObject();
  ASSERT_EQ(CurrentDrawObject(), &DefaultDrawObject());
  const DrawObject& object = DefaultDrawObject();
  EXPECT_EQ(object.drawFlags, 0x10003u);
  EXPECT_EQ(object.toneLevel, 255);
  EXPECT_EQ(object.alpha, 255);
  EXPECT_EQ(object.blendMode, 0);
  EXPECT_EQ(object.toneColour, 0u);
  // A copy through it is opaque even over a translucent source.
  MakeSurface(kSourceSlot, 1, 1, 0x00123456);
  MakeSurface(kDestSlot, 1, 1, 0xFFFFFFFF);
  const Call call = CallFor({0, 0, 1, 1}, 0, 0);
  EXPECT_EQ(CallRenderEntry(0, call.Args()), 1);
  // The source alpha of 0 is copied along with the colour. Blending by it would have left the
  // destination white.
  EXPECT_EQ(Pixels(kDestSlot)[0], 0x00123456u);
  EXPECT_EQ(CurrentDrawObject(), &DefaultDrawObject());
}

TEST_F(RenderTableTest, ProcessorCheckIsReportedOnly) {
  // Every x86-64 processor has MMX and SSE2.
  EXPECT_EQ(HasMmx(), 1);
  EXPECT_EQ(HasSse2(), 1);
  // The check changes no entry and no path: both paths run everywhere.
  const auto entries = RenderTable;
  for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
    ActiveRenderPath() = path;
    // Run with either path active, so an InitRenderTable that chose a path itself would fail in
    // one of the two rounds.
    EXPECT_EQ(InitRenderTable(), 1);
    EXPECT_EQ(ActiveRenderPath(), path);
    EXPECT_TRUE(RenderTable == entries);
  }
}

}  // namespace
}  // namespace emaki::test
