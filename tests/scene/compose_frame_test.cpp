#include "scene/compose_frame.h"

#include <algorithm>
#include <random>

#include "scene/draw_layer.h"
#include "scene_fixture.h"

namespace emaki::test {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kOld = 0xFF0000EE;  // what the page held before

class ComposeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    FillSurface(kPage, nullptr, kOld);
    presentsBefore = PresentCount();
  }
  static std::vector<uint32_t> Page() { return Snapshot(kPage); }
  uint64_t Presented() const { return PresentCount() - presentsBefore; }
  uint64_t presentsBefore = 0;
  static std::vector<uint32_t> Blank(uint32_t colour) { return std::vector<uint32_t>(kWidth * kHeight, colour); }
};

// A surface of one colour and an object showing it.
ObjectRecord& SolidObject(int index, int slot, int width, int height, uint32_t colour, int x, int y, int priority = 0) {
  MakeSurface(slot, width, height, colour);
  return PlaceObject(index, slot, x, y, priority);
}

std::vector<int> Listed() {
  const DrawListRecord& list = DrawList();
  return {list.objects.begin(), list.objects.begin() + list.count};
}

TEST_F(ComposeTest, NoObjectsDrawsAndPresentsNothing) {
  FramePresentedFlag() = 0;
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);
  EXPECT_EQ(Presented(), 0u);
  EXPECT_EQ(FramePresentedFlag(), 1);
  EXPECT_TRUE(SamePixels(Blank(kOld), Page(), kWidth));
}

TEST_F(ComposeTest, PresentChoice) {
  struct Case {
    int normal, overlay, cursor, dirty;
    PresentKind expected;
  } cases[] = {
      {1, 0, 0, 0, PresentKind::kWholePage},  {1, 1, 1, 5, PresentKind::kWholePage},
      {0, 1, 0, 3, PresentKind::kDirtyRects}, {0, 0, 1, 1, PresentKind::kDirtyRects},
      {0, 1, 0, 0, PresentKind::kWholePage},  // forced overlay pass with nothing recorded
      {0, 0, 0, 4, PresentKind::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePresent(c.normal, c.overlay, c.cursor, c.dirty), c.expected)
        << c.normal << c.overlay << c.cursor << " dirty " << c.dirty;
  }
}

// Objects placed at either end of the coordinate range, on every layer,
// unscaled and scaled: the frame draws none of them and nothing overflows.
TEST_F(ComposeTest, ObjectsAtTheEndsOfTheCoordinateRangeDrawNothing) {
  int index = 0;
  for (int layer : {0, int{kOverlayLayer}, int{kSaveUnderLayer}}) {
    for (float scale : {1.0f, 1.5f}) {
      for (int32_t x : {2147483640, -2147483640}) {
        ObjectRecord& o = SolidObject(index, 20 + index, 50, 50, 0xFF00FF00, x, x);
        o[kOriginX] = o[kOriginY] = x > 0 ? -10 : 10;
        o[kLayerKind] = layer;
        o.SetFloat(kScaleX, scale);
        o.SetFloat(kScaleY, scale);
        ++index;
      }
    }
  }
  ComposeFrame();
  EXPECT_TRUE(SamePixels(Blank(kOld), Page(), kWidth));
}

TEST_F(ComposeTest, OneChangeRedrawsEveryNormalObjectInPriorityOrder) {
  SolidObject(0, 20, kWidth, kHeight, 0xFF101010, 0, 0, -5);  // background
  SolidObject(5, 21, 100, 100, 0xFF202020, 50, 50, 10);       // on top of 7
  SolidObject(7, 22, 100, 100, 0xFF303030, 100, 100, 3);
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_EQ(Presented(), 1u);

  // Only 7 changes; the masks are -1, so all three are drawn again.
  FillSurface(kPage, nullptr, kOld);
  GetObject(7)->words[kChanged] = 1;
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_EQ(Listed(), (std::vector<int>{0, 7, 5}));
  auto expected = Blank(0xFF101010);
  FillRect(expected, kWidth, {100, 100, 200, 200}, 0xFF303030);
  FillRect(expected, kWidth, {50, 50, 150, 150}, 0xFF202020);
  EXPECT_TRUE(SamePixels(expected, Page(), kWidth));
  for (int index : {0, 5, 7}) EXPECT_EQ(GetObject(index)->words[kChanged], 0) << index;

  // Nothing changed: nothing drawn, nothing presented.
  FillSurface(kPage, nullptr, kOld);
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);
  EXPECT_EQ(Presented(), 2u);
  EXPECT_TRUE(SamePixels(Blank(kOld), Page(), kWidth));
}

TEST_F(ComposeTest, GroupMasksChooseWhoFollowsAChange) {
  // 1 is in group 1, 2 follows group 1, 3 follows nothing, 4 follows group 2.
  SolidObject(1, 21, 10, 10, 0xFF000001, 0, 0).words[kGroupMaskA] = 0x1;
  SolidObject(2, 22, 10, 10, 0xFF000002, 20, 0).words[kGroupMaskB] = 0x1;
  SolidObject(3, 23, 10, 10, 0xFF000003, 40, 0).words[kGroupMaskB] = 0;
  SolidObject(4, 24, 10, 10, 0xFF000004, 60, 0).words[kGroupMaskB] = 0x2;
  for (int i = 2; i <= 4; ++i) GetObject(i)->words[kGroupMaskA] = 0;
  ComposeFrame();

  GetObject(1)->words[kChanged] = 1;
  BuildDrawList();
  EXPECT_EQ(Listed(), (std::vector<int>{1, 2}));
  EXPECT_EQ(DrawList().changedGroups, 0x1u);

  FullRedrawRequest() = 1;
  BuildDrawList();
  EXPECT_EQ(Listed(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(DrawList().changedGroups, 0x1u);

  FullRedrawRequest() = 0;
  GetObject(1)->words[kChanged] = 0;
  GetObject(3)->words[kChanged] = 1;  // changed, in no group: only itself
  BuildDrawList();
  EXPECT_EQ(Listed(), (std::vector<int>{3}));
}

TEST_F(ComposeTest, EqualPrioritiesDrawTheLowerIndexFirst) {
  SolidObject(9, 21, 50, 50, 0xFF000009, 0, 0, 4);
  SolidObject(3, 22, 50, 50, 0xFF000003, 10, 10, 4);
  ComposeFrame();
  EXPECT_EQ(Listed(), (std::vector<int>{3, 9}));
  EXPECT_EQ(Hex(PixelOf(kPage, 20, 20)), Hex(0xFF000009));
  EXPECT_EQ(Hex(PixelOf(kPage, 55, 55)), Hex(0xFF000003));
}

TEST_F(ComposeTest, SortMatchesAStableSortByPriority) {
  std::mt19937 random(3);
  for (int count : {0, 1, 2, 5, 7, 40, 200, 1500}) {
    ResetObjectTable();
    std::vector<std::pair<int32_t, int>> expected;
    for (int index = 0; index < count; ++index) {
      ObjectRecord& object = *AllocObject(index);
      // Few distinct keys, negatives among them, so ties are common.
      object[kDrawPriority] = static_cast<int32_t>(random() % 9) - 4;
      if (index % 7 == 0) object[kDrawPriority] = INT32_MIN + index;
      object[kChanged] = 1;
      expected.emplace_back(object[kDrawPriority], index);
    }
    std::sort(expected.begin(), expected.end());
    BuildDrawList();
    SortDrawList();
    std::vector<int> order;
    for (const auto& entry : expected) order.push_back(entry.second);
    EXPECT_EQ(Listed(), order) << count << " objects";
  }
}

TEST_F(ComposeTest, KindOneAndUnknownKindsAreNeverDrawn) {
  SolidObject(1, 21, 10, 10, 0xFF000001, 0, 0).words[kLayerKind] = 1;
  SolidObject(2, 22, 10, 10, 0xFF000002, 20, 0).words[kLayerKind] = 7;
  SolidObject(3, 23, 10, 10, 0xFF000003, 40, 0).words[kLayerKind] = -1;
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);
  EXPECT_EQ(DrawList().count, 0);
  EXPECT_EQ(GetObject(1)->words[kChanged], 1);
  // A full redraw forces the overlay pass, so the page is presented, still
  // without them.
  FullRedrawRequest() = 1;
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_TRUE(SamePixels(Blank(kOld), Page(), kWidth));
}

TEST_F(ComposeTest, NoDrawFlagKeepsTheListEmptyAndTheMarksSet) {
  SolidObject(1, 21, 10, 10, 0xFF000001, 0, 0);
  NoDrawFlag() = 1;
  FullRedrawRequest() = 1;
  FramePresentedFlag() = 0;
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);
  EXPECT_EQ(DrawList().count, 0);
  EXPECT_EQ(Presented(), 0u);
  EXPECT_EQ(GetObject(1)->words[kChanged], 1);
  EXPECT_EQ(FullRedrawRequest(), 0);
  EXPECT_EQ(FramePresentedFlag(), 1);
  EXPECT_TRUE(SamePixels(Blank(kOld), Page(), kWidth));
  EXPECT_EQ(DrawOverlayLayers(1), 0);

  NoDrawFlag() = 0;
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_EQ(Hex(PixelOf(kPage, 0, 0)), Hex(0xFF000001));
}

TEST_F(ComposeTest, FreedObjectsAreSkippedByThePasses) {
  SolidObject(1, 21, 10, 10, 0xFF000001, 0, 0);
  SolidObject(2, 22, 10, 10, 0xFF000002, 20, 0);
  BuildDrawList();
  SortDrawList();
  FreeObject(1);
  EXPECT_EQ(DrawNormalLayers(), 1);
  ClearLayerChanged();
  EXPECT_EQ(Hex(PixelOf(kPage, 0, 0)), Hex(kOld));
  EXPECT_EQ(Hex(PixelOf(kPage, 20, 0)), Hex(0xFF000002));
}

TEST_F(ComposeTest, SeventeenthDirtyRectangleIsDropped) {
  for (int i = 0; i < 17; ++i) AppendDirtyRect({i, 0, i + 1, 1});
  EXPECT_EQ(DirtyRectList().count, 16);
  EXPECT_EQ(DirtyRectList().rects[15], (Rect{15, 0, 16, 1}));
}

// The overlay pair: a window (kind 2) and the layer keeping what is under it
// (kind 3).
class OverlayTest : public ComposeTest {
 protected:
  static constexpr int kBackground = 0;
  static constexpr int kOverlay = 10;
  static constexpr int kUnder = 11;
  static constexpr int kUnderBuffer = 31;
  static constexpr uint32_t kBack = 0xFF404040;
  static constexpr uint32_t kWindow = 0xFFC0C000;

  void SetUp() override {
    ComposeTest::SetUp();
    // A background with a pattern, so a wrong restore shows.
    MakeSurface(20, kWidth, kHeight, kBack);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) PixelOf(20, x, y) = 0xFF000000 | static_cast<uint32_t>(x * 7 + y * 13);
    PlaceObject(kBackground, 20, 0, 0, -10);
    SolidObject(kOverlay, 30, 60, 40, kWindow, 100, 100, 5).words[kLayerKind] = kOverlayLayer;
    MakeSurface(kUnderBuffer, 60, 40, 0);
    ObjectRecord& under = PlaceObject(kUnder, kUnderBuffer, 0, 0, 4);
    under[kLayerKind] = kSaveUnderLayer;
    under[kLayerParent] = kOverlay;
    under[kVisible] = 0;
  }
  static std::vector<uint32_t> Expected(int overlayX, int overlayY) {
    std::vector<uint32_t> pixels = Snapshot(20);
    FillRect(pixels, kWidth, {overlayX, overlayY, overlayX + 60, overlayY + 40}, kWindow);
    return pixels;
  }
};

TEST_F(OverlayTest, OnlyAMovedOverlayPresentsItsRectangles) {
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_TRUE(SamePixels(Expected(100, 100), Page(), kWidth));
  // The save-under layer's mark stays: the next frame restores and redraws.
  EXPECT_EQ(ComposeFrame(), PresentKind::kDirtyRects);
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{100, 100, 160, 140}, {100, 100, 160, 140}}));
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);

  ObjectRecord& overlay = *GetObject(kOverlay);
  overlay[kPosX] = 300;
  overlay[kPosY] = 250;
  overlay[kChanged] = 1;
  EXPECT_EQ(ComposeFrame(), PresentKind::kDirtyRects);
  // The old place restored, then the window at the new place.
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{100, 100, 160, 140}, {300, 250, 360, 290}}));
  EXPECT_TRUE(SamePixels(Expected(300, 250), Page(), kWidth));
  // What the layer keeps is the background under the new place.
  std::vector<uint32_t> kept(60 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) kept[y * 60 + x] = PixelOf(20, 300 + x, 250 + y);
  EXPECT_TRUE(SamePixels(kept, Snapshot(kUnderBuffer), 60));

  // Hidden: the background comes back once, then nothing is drawn.
  overlay[kVisible] = 0;
  overlay[kChanged] = 1;
  ComposeFrame();
  EXPECT_TRUE(SamePixels(Snapshot(20), Page(), kWidth));
  const Rect oldPlace{300, 250, 360, 290};
  FillSurface(kPage, &oldPlace, kOld);
  ComposeFrame();
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);
  EXPECT_EQ(Hex(PixelOf(kPage, 300, 250)), Hex(kOld)) << "nothing drawn once hidden";
}

TEST_F(OverlayTest, ANormalChangeRecapturesAndRedrawsEveryOverlay) {
  ComposeFrame();
  ComposeFrame();
  ComposeFrame();
  GetObject(kBackground)->words[kChanged] = 1;
  // The background moves under the window: the kept pixels must follow.
  GetObject(kBackground)->words[kPosX] = 0;
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_TRUE(SamePixels(Expected(100, 100), Page(), kWidth));
  EXPECT_EQ(DirtyRectList().count, 1) << "a capture adds no rectangle";
}

TEST_F(OverlayTest, OverlaysOffDrawKindTwoWithTheNormalLayer) {
  OverlayOffFlag() = 1;
  GetObject(kOverlay)->words[kDrawPriority] = -20;  // now under the background
  const auto keptBefore = Snapshot(kUnderBuffer);
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_EQ(Listed(), (std::vector<int>{kOverlay, kBackground}));
  EXPECT_TRUE(SamePixels(Snapshot(20), Page(), kWidth));
  EXPECT_TRUE(SamePixels(keptBefore, Snapshot(kUnderBuffer), 60)) << "no capture";
  EXPECT_EQ(DrawOverlayLayers(1), 0);
  EXPECT_EQ(GetObject(kUnder)->words[kChanged], 1) << "the save-under mark stays";
}

TEST_F(OverlayTest, ManyMovingOverlaysPresentAtMostSixteenRectangles) {
  for (int i = 0; i < 10; ++i)
    SolidObject(100 + i, 100 + i, 10, 10, 0xFF00FF00, 10 * i, 500, 6).words[kLayerKind] = kOverlayLayer;
  ComposeFrame();
  ComposeFrame();
  ComposeFrame();
  GetObject(kOverlay)->words[kChanged] = 1;
  EXPECT_EQ(ComposeFrame(), PresentKind::kDirtyRects);
  // One restore, then the eleven overlays: twelve; more would be cut at 16.
  EXPECT_EQ(DirtyRects().size(), 12u);
  for (int i = 10; i < 20; ++i)
    SolidObject(100 + i, 100 + i, 10, 10, 0xFF00FF00, 10 * i, 520, 6).words[kLayerKind] = kOverlayLayer;
  ComposeFrame();
  ComposeFrame();
  GetObject(kOverlay)->words[kChanged] = 1;
  EXPECT_EQ(ComposeFrame(), PresentKind::kDirtyRects);
  EXPECT_EQ(DirtyRects().size(), 16u);
}

TEST_F(OverlayTest, RestorePassRule) {
  struct Case {
    int changed, visible;
    bool restored;
  } cases[] = {
      {0, 0, true},                 // unchanged and hidden
      {0, 1, false},                // unchanged and shown: nothing to put back
      {1, 0, false}, {1, 1, true},  // changed and shown
      {0, 2, true},                 // other Visible words go by the XOR as well
      {1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "changed " << c.changed << " visible " << c.visible);
    // A hidden, unchanged parent: only the restore pass can draw.
    ObjectRecord& overlay = *GetObject(kOverlay);
    overlay[kVisible] = 0;
    overlay[kChanged] = 0;
    ObjectRecord& under = *GetObject(kUnder);
    under[kChanged] = c.changed;
    under[kVisible] = c.visible;
    BuildDrawList();
    SortDrawList();
    DirtyRectList().count = 0;
    EXPECT_EQ(DrawOverlayLayers(0), c.restored ? 1 : 0);
    EXPECT_EQ(DirtyRectList().count, c.restored ? 1 : 0);
  }
  EXPECT_EQ(DrawOverlayLayers(1), 1) << "forced counts as drawn";
}

int g_moviePolls = 0;

TEST_F(ComposeTest, MovieRedrawRequestReachesTheNextFrame) {
  SolidObject(1, 21, 10, 10, 0xFF000001, 0, 0);
  ComposeFrame();
  g_moviePolls = 0;
  SetHook(&SceneHooks::moviePollEvents, [] { return ++g_moviePolls == 1 ? 1 : 0; });
  // The list was built before the poll: this frame draws nothing normal...
  FillSurface(kPage, nullptr, kOld);
  ComposeFrame();
  EXPECT_EQ(FullRedrawRequest(), 1);
  // ...and the kept request redraws the object in the next one.
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_EQ(Hex(PixelOf(kPage, 0, 0)), Hex(0xFF000001));
  EXPECT_EQ(FullRedrawRequest(), 0);
}

}  // namespace
}  // namespace emaki::test
