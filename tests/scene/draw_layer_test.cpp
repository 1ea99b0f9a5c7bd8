/*
 * Checks how an object record becomes a draw, first through the numbers PlanLayerDraw fills in and
 * then through the pixels DrawLayer leaves on a surface. Planning tests start from one base object
 * and change a few fields, so expected values can be worked out from 100 x 50 pixels at (200,
 * 100). Pixel tests compare the destination with a model, a hand-written row or its earlier
 * contents. LastDrawnRect and CurrentDrawObject are shared state that DrawLayer works on, and some
 * tests read them to see how far a call got.
 */
#include "scene/draw_layer.h"

#include <functional>

#include "render/effect_param_slots.h"
#include "scene/clip_table.h"
#include "scene_fixture.h"

namespace emaki::test {
namespace {

constexpr int kSource = 20;
constexpr int kDest = 21;

class DrawLayerTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    MakeSurface(kSource, 200, 100, 0xFF808080);
    MakeSurface(kDest, 800, 600, 0xFF000000);
  }
};

// The object of the worked cases: 100 x 50 from (0, 0), origin (10, 5), at
// (200, 100).
ObjectRecord BaseObject() {
  // The record is copied out before the slot is freed, so the result doesn't depend on the slot.
  // Fields not set below keep the defaults of a newly allocated object.
  constexpr int kScratch = 1400;  // only for the defaults
  ObjectRecord object = *AllocObject(kScratch);
  FreeObject(kScratch);
  object[kSourceSurface] = kSource;
  object[kSrcRectWidth] = 100;
  object[kSrcRectHeight] = 50;
  object[kOriginX] = 10;
  object[kOriginY] = 5;
  object[kPosX] = 200;
  object[kPosY] = 100;
  object[kVisible] = 1;
  return object;
}

// Lane 0 belongs to the lowest byte of a pixel and lane 3 to the highest. Tone colour 0x102030
// therefore puts the share of 0x30 in lane 0 and that of 0x10 in lane 2.
struct Weights {
  int32_t source[4];
  int32_t dest[4];
  int32_t add[4];
};
constexpr Weights kPlainWeights{{255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

struct PlanCase {
  const char* name;
  std::function<void(ObjectRecord&)> edit;
  Rect destRect;
  Rect sourceRect;
  int entry;
  Weights weights;
};

TEST_F(DrawLayerTest, RectanglesWeightsAndEntries) {
  // A scaled or mirrored case gets an entry 8 above its unscaled counterpart: plain goes from 0 to
  // 8 and alpha blending from 6 to 14. A wrong entry can thus appear even when rectangles and
  // weights are right.
  const PlanCase cases[] = {
      {"unscaled", [](ObjectRecord&) {}, {190, 95, 290, 145}, {0, 0, 100, 50}, 0, kPlainWeights},
      {"mirrored x",
       [](ObjectRecord& o) {
         // Left is trunc((100 - 0) * -1) + 200 - 1 = 99, and the width stays 100. The source runs
         // backwards from column 99 to the exclusive end -1, so a left edge greater than the right
         // one is intended here.
         o.SetFloat(kScaleX, -1.0f);
         o[kOriginX] = 0;
         o[kOriginY] = 0;
       },
       {99, 100, 199, 150},
       {99, 0, -1, 50},
       8,
       kPlainWeights},
      {"mirrored y with origin",
       [](ObjectRecord& o) { o.SetFloat(kScaleY, -1.0f); },
       // left 200 - 10; top trunc((50 - 5) * -1) + 100 - 1 = 54, bottom 104
       {190, 54, 290, 104},
       {0, 49, 100, -1},
       8,
       kPlainWeights},
      {"half size, odd width",
       [](ObjectRecord& o) {
         o.SetFloat(kScaleX, 0.5f);
         o[kSrcRectWidth] = 101;
         o[kOriginX] = 51;
         o[kPosX] = 400;
       },
       // 51 * 0.5 = 25.5 -> 25, 101 * 0.5 = 50.5 -> 50
       {375, 95, 425, 145},
       {0, 0, 101, 50},
       8,
       kPlainWeights},
      {"1.1 times",
       [](ObjectRecord& o) {
         // Origin and size are truncated separately: the top is 100 - 5 = 95 and the bottom 95 +
         // 55 = 150. Truncating the scaled bottom edge as a whole could give a different row.
         o.SetFloat(kScaleX, 1.1f);
         o.SetFloat(kScaleY, 1.1f);
       },
       // origin 10 * 1.1 = 11, 5 * 1.1 = 5.5 -> 5; 110, 55
       {189, 95, 299, 150},
       {0, 0, 100, 50},
       8,
       kPlainWeights},
      {"alpha 128",
       [](ObjectRecord& o) {
         o[kBlendMode] = 1;
         // The destination gets the rest of the weight, 255 - 128 = 127, in all four lanes.
         o[kAlpha] = 128;
       },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       6,
       {{128, 128, 128, 128}, {127, 127, 127, 127}, {0, 0, 0, 0}}},
      {"alpha mode at 255 unscaled is a plain draw",
       [](ObjectRecord& o) { o[kBlendMode] = 1; },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       0,
       kPlainWeights},
      {"alpha mode at 255 scaled",
       [](ObjectRecord& o) {
         o[kBlendMode] = 1;
         // Full alpha is reduced to a plain draw just when nothing is scaled. Here the blending
         // entry stays, with source weight 255 and destination weight 0.
         o.SetFloat(kScaleX, 2.0f);
       },
       {180, 95, 380, 145},
       {0, 0, 100, 50},
       14,
       {{255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"additive",
       [](ObjectRecord& o) {
         o[kBlendMode] = 2;
         // Unlike in alpha mode, the destination keeps its full 255 and the source is added on
         // top. Subtractive mode differs by the sign of the source weight.
         o[kAlpha] = 100;
       },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       6,
       {{100, 100, 100, 100}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {"subtractive",
       [](ObjectRecord& o) {
         o[kBlendMode] = 3;
         o[kAlpha] = 100;
       },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       6,
       {{-100, -100, -100, -100}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {"tone 0 in white",
       [](ObjectRecord& o) {
         o[kToneLevel] = 0;
         o[kToneColour] = 0xFFFFFF;
       },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       4,
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}}},
      {"tone 128 in 0x102030",
       [](ObjectRecord& o) {
         o[kToneLevel] = 128;
         o[kToneColour] = 0x102030;
       },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       4,
       // 255 * 128 / 255; 0x30 * 127 / 255 = 23, 0x20 -> 15, 0x10 -> 7
       {{128, 128, 128, 0}, {0, 0, 0, 0}, {23, 15, 7, 0}}},
      {"tone on subtractive weights",
       [](ObjectRecord& o) {
         o[kBlendMode] = 3;
         o[kAlpha] = 100;
         // Tone scales the three colour lanes, but the alpha lane keeps -100.
         o[kToneLevel] = 100;
       },
       {190, 95, 290, 145},
       {0, 0, 100, 50},
       6,
       // -100 * 100 / 255 = -39.2, toward zero
       {{-39, -39, -39, -100}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {"colour key, scaled",
       [](ObjectRecord& o) {
         // Key 0 is a real key and selects a keyed entry, so a zero field must not be read as "no
         // key". The top is 100 - trunc(2.5) = 98 and the height 25.
         o[kColourKey] = 0;
         o.SetFloat(kScaleY, 0.5f);
       },
       {190, 98, 290, 123},
       {0, 0, 100, 50},
       9,
       kPlainWeights},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectRecord object = BaseObject();
    c.edit(object);
    LayerDrawPlan plan;
    ASSERT_TRUE(PlanLayerDraw(kDest, object, nullptr, plan));
    EXPECT_EQ(plan.destRect, c.destRect);
    EXPECT_EQ(plan.sourceRect, c.sourceRect);
    EXPECT_EQ(plan.entry, c.entry);
    for (int lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(plan.sourceWeights[lane], c.weights.source[lane]) << "source lane " << lane;
      EXPECT_EQ(plan.destWeights[lane], c.weights.dest[lane]) << "dest lane " << lane;
      EXPECT_EQ(plan.colourAdd[lane], c.weights.add[lane]) << "add lane " << lane;
    }
    EXPECT_EQ(plan.param0, 0);
    EXPECT_EQ(plan.params, nullptr);
  }
}

TEST_F(DrawLayerTest, DestinationClipIsBoundsOrArgumentCutToTheClipTableEntry) {
  ClipTable().rects[1] = {100, 100, 300, 200};
  ClipTable().count = 2;
  struct Case {
    int clipIndex;
    bool withClip;
    Rect clip;
    Rect expected;
  } cases[] = {
      {0, false, {}, {0, 0, 800, 600}},
      {0, true, {0, 0, 50, 50}, {0, 0, 50, 50}},
      {0, true, {-10, -10, 900, 700}, {0, 0, 800, 600}},  // entry 0 is the screen
      {1, false, {}, {100, 100, 300, 200}},
      {1, true, {0, 0, 150, 150}, {100, 100, 150, 150}},
      {1, true, {400, 0, 500, 50}, {400, 100, 300, 50}},  // empty, passed as it is
  };
  for (const Case& c : cases) {
    ObjectRecord object = BaseObject();
    object[kClipIndex] = c.clipIndex;
    LayerDrawPlan plan;
    // Left and top take the larger value, right and bottom the smaller. For the last case that is
    // max(400, 100), max(0, 100), min(500, 300) and min(50, 200), an inverted rectangle that
    // planning still accepts.
    ASSERT_TRUE(PlanLayerDraw(kDest, object, c.withClip ? &c.clip : nullptr, plan));
    EXPECT_EQ(plan.destClip, c.expected) << "clip index " << c.clipIndex;
    EXPECT_TRUE(plan.hasSourceClip);
    // The source clip is the whole 200 x 100 surface, not the object's 100 x 50 part of it.
    EXPECT_EQ(plan.sourceClip, (Rect{0, 0, 200, 100}));
  }
}

TEST_F(DrawLayerTest, EffectEntryTakesTheParameterBlock) {
  ObjectRecord object = BaseObject();
  object[kEffectKind] = 1;
  const int slot = AcquireEffectSlot(1);
  ASSERT_GT(slot, 0);
  ApplyEffectParamOp(slot, 0, 77, 0);
  ApplyEffectParamOp(slot, 1, 5, 0);
  object[kEffectSlotNumber] = slot;
  LayerDrawPlan plan;
  ASSERT_TRUE(PlanLayerDraw(kDest, object, nullptr, plan));
  EXPECT_EQ(plan.entry, 32);
  EXPECT_EQ(plan.param0, 77);
  // The first parameter travels by value and the rest as a pointer into the slot itself, so a plan
  // must not be used once that slot's storage has gone.
  EXPECT_EQ(plan.params, &EffectParamSlotAt(slot)->params[1]);

  object[kEffectKind] = 48;  // effect 47, the last entry
  object[kEffectSlotNumber] = 0;
  ASSERT_TRUE(PlanLayerDraw(kDest, object, nullptr, plan));
  EXPECT_EQ(plan.entry, 79);
  EXPECT_EQ(plan.param0, 0);
  // Slot number 0 means no parameters. An effect then gets a block of zeros rather than null,
  // unlike the plain draws above.
  ASSERT_NE(plan.params, nullptr);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(plan.params[i], 0);
}

TEST_F(DrawLayerTest, ObjectsThatDrawNothing) {
  const std::pair<const char*, std::function<void(ObjectRecord&)>> cases[] = {
      {"hidden", [](ObjectRecord& o) { o[kVisible] = 0; }},
      {"alpha 0", [](ObjectRecord& o) { o[kAlpha] = 0; }},
      {"additive at alpha -1",
       [](ObjectRecord& o) {
         o[kBlendMode] = 2;
         o[kAlpha] = -1;
       }},
      {"subtractive at alpha -5",
       [](ObjectRecord& o) {
         o[kBlendMode] = 3;
         o[kAlpha] = -5;
       }},
      {"effect past the table", [](ObjectRecord& o) { o[kEffectKind] = 49; }},
      {"negative effect", [](ObjectRecord& o) { o[kEffectKind] = -1; }},
      {"clip index 16", [](ObjectRecord& o) { o[kClipIndex] = 16; }},
      {"clip index -1", [](ObjectRecord& o) { o[kClipIndex] = -1; }},
      {"source past the surface table", [](ObjectRecord& o) { o[kSourceSurface] = 1008; }},
      {"negative source", [](ObjectRecord& o) { o[kSourceSurface] = -3; }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    ObjectRecord& object = *AllocObject(1);
    // BaseObject allocates and frees another slot while this reference is held, so the code relies
    // on records staying in place.
    object = BaseObject();
    edit(object);
    LayerDrawPlan plan;
    EXPECT_FALSE(PlanLayerDraw(kDest, object, nullptr, plan));
    // An unlikely rectangle as a marker shows that a refused object leaves the last drawn one
    // alone, which unchanged pixels couldn't prove.
    const Rect marker{1, 2, 3, 4};
    LastDrawnRect() = marker;
    const auto before = Snapshot(kDest);
    DrawLayer(kDest, 1, nullptr);
    EXPECT_EQ(LastDrawnRect(), marker);
    EXPECT_TRUE(SamePixels(before, Snapshot(kDest), 800));
  }
  ObjectRecord object = BaseObject();
  LayerDrawPlan plan;
  EXPECT_FALSE(PlanLayerDraw(30, object, nullptr, plan)) << "empty destination slot";
}

TEST_F(DrawLayerTest, EmptySourceRecordsTheRectangleAndDrawsNothing) {
  ObjectRecord& object = *AllocObject(1);
  object = BaseObject();
  // Slot 40 is a valid number with no surface in it. Unlike a number outside the table, it doesn't
  // stop the plan, so the rectangle is recorded before the draw comes to nothing.
  object[kSourceSurface] = 40;
  LayerDrawPlan plan;
  ASSERT_TRUE(PlanLayerDraw(kDest, object, nullptr, plan));
  EXPECT_FALSE(plan.hasSourceClip);
  const auto before = Snapshot(kDest);
  DrawLayer(kDest, 1, nullptr);
  EXPECT_EQ(LastDrawnRect(), (Rect{190, 95, 290, 145}));
  EXPECT_TRUE(SamePixels(before, Snapshot(kDest), 800));
}

// Pixels from the model: keyed, toned, alpha-blended object over a pattern.
TEST_F(DrawLayerTest, DrawsThroughTheRendererAsTheModelSays) {
  // The fixed seed makes each run use the same pixels, so a failure can be repeated.
  std::mt19937 random(11);
  FillRandom(kSource, random);
  FillRandom(kDest, random);
  PixelOf(kSource, 3, 2) = 0x00123456;  // the key
  struct Case {
    int blendMode, alpha, tone;
    uint32_t toneColour;
    bool constantAlpha;
  } cases[] = {{0, 255, 255, 0, true},       {1, 128, 255, 0, true}, {0, 255, 255, 0, false},
               {2, 90, 200, 0x405060, true}, {3, 60, 255, 0, false}, {1, 200, 0, 0xFFFFFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.blendMode << " alpha " << c.alpha << " tone " << c.tone);
    FillRandom(kDest, random);
    ObjectRecord& object = *AllocObject(1);
    object = BaseObject();
    object[kSrcRectWidth] = 200;
    object[kSrcRectHeight] = 100;
    object[kBlendMode] = c.blendMode;
    object[kAlpha] = c.alpha;
    object[kToneLevel] = c.tone;
    object[kToneColour] = static_cast<int32_t>(c.toneColour);
    object[kColourKey] = 0x00123456;
    if (!c.constantAlpha) object[kDrawFlags] = static_cast<int32_t>(kDefaultDrawFlags & ~kConstantAlphaFlag);
    // The left edge is 700 - 10 = 690, so 110 of the 200 columns fit before 800. The keyed pixel
    // (3, 2) lands at (693, 97), inside the visible part.
    object[kPosX] = 700;  // runs past the right edge: clipped
    auto expected = Snapshot(kDest);
    PixelModel m;
    m.blendMode = c.blendMode;
    m.alpha = c.alpha;
    m.toneLevel = c.tone;
    m.constantAlpha = c.constantAlpha;
    m.key = 0x00123456;
    // The part of the tone colour that the source gives up is added: for tone 200, 0x60 gives 96 *
    // 55 / 255 = 20. At tone 255 it is 0.
    for (int lane = 0; lane < 3; ++lane) m.add[lane] = ((c.toneColour >> (8 * lane)) & 0xFF) * (255 - c.tone) / 255;
    ModelDraw(expected, 800, 600, kSource, 690, 95, m);
    DrawLayer(kDest, 1, nullptr);
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDest), 800));
    EXPECT_EQ(CurrentDrawObject(), nullptr);
  }
}

TEST_F(DrawLayerTest, MirroredDrawReversesTheRow) {
  MakeSurface(kSource, 4, 1, 0);
  const uint32_t row[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  for (int x = 0; x < 4; ++x) PixelOf(kSource, x, 0) = row[x];
  ObjectRecord& object = PlaceObject(1, kSource, 10, 0);
  object.SetFloat(kScaleX, -1.0f);
  DrawLayer(kDest, 1, nullptr);
  // left = trunc(4 * -1) + 10 - 1 = 5
  EXPECT_EQ(LastDrawnRect(), (Rect{5, 0, 9, 1}));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Hex(PixelOf(kDest, 5 + x, 0)), Hex(row[3 - x])) << "x " << 5 + x;
  // The pixels on either side must keep the background, which catches a mirrored draw that is one
  // column off or too wide.
  EXPECT_EQ(Hex(PixelOf(kDest, 4, 0)), Hex(0xFF000000));
  EXPECT_EQ(Hex(PixelOf(kDest, 9, 0)), Hex(0xFF000000));
}

// The hook lambdas capture nothing, so they write to this list. It outlives a test and has to be
// cleared before use.
std::vector<std::string>& LockCalls() {
  static std::vector<std::string> calls;
  return calls;
}

TEST_F(DrawLayerTest, MovieSurfaceIsDrawnUnderTheSlotLock) {
  LockCalls().clear();
  SetHook(&SceneHooks::movieFindById, [](int surface) { return surface == kSource ? 3 : -1; });
  SetHook(&SceneHooks::lockMovieSlot, [](int slot) {
    LockCalls().push_back("lock " + std::to_string(slot) + (CurrentDrawObject() ? " current" : ""));
  });
  SetHook(&SceneHooks::unlockMovieSlot, [](int slot) {
    LockCalls().push_back("unlock " + std::to_string(slot) + (CurrentDrawObject() ? " current" : ""));
  });
  PlaceObject(1, kSource, 0, 0);
  DrawLayer(kDest, 1, nullptr);
  // Neither entry ends in " current": the lock is taken before the current object is set and
  // released after it is cleared, so the lock spans the whole draw.
  EXPECT_EQ(LockCalls(), (std::vector<std::string>{"lock 3", "unlock 3"}));
  EXPECT_EQ(Hex(PixelOf(kDest, 0, 0)), Hex(0xFF808080));
  MakeSurface(22, 10, 10, 0);
  PlaceObject(2, 22, 0, 0);
  DrawLayer(kDest, 2, nullptr);
  EXPECT_EQ(LockCalls().size(), 2u) << "a surface bound to no movie takes no lock";
}

}  // namespace
}  // namespace emaki::test
