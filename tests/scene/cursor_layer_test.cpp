/*
 * Runs the cursor pass on pages and sheets whose pixels are computed from their coordinates, so a
 * wrong copy shows up as a wrong value. A test sets the pass inputs and hooks, calls
 * DrawCursorLayer or ComposeFrame, then reads the page, dirty rectangles, save records or
 * animation state. These carry over between passes: a normal pass first puts back what the last
 * one covered, then draws, so the order of calls within a test matters. The mark is handled before
 * the mouse, which lies on top where they overlap.
 */
#include "scene/cursor_layer.h"

#include "scene_fixture.h"

namespace emaki::test {
namespace {

constexpr uint32_t kKey = 0xFF00FF00;

// Sheet 64 x 16: four 16 x 16 frames of their own colours, each with its
// top-left pixel in the key colour.
uint32_t SheetPixel(int x, int y) {
  if (x % 16 == 0 && y == 0) return kKey;
  // For x = 16, y = 1 this gives 2 * 0x400000 + 0x1000 + 1, so 0xFF801001. In the last frame 4 *
  // 0x400000 carries into the alpha byte, where the OR absorbs it and leaves red at 0, still a
  // colour of its own.
  return 0xFF000000u | static_cast<uint32_t>((x / 16 + 1) * 0x400000 + x * 0x100 + y);
}

// The page before any cursor: every pixel distinct.
uint32_t PagePixel(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * 800 + x); }

// An animation row holds duration in ticks, step, sheet left and top, width, height, then the hot
// spot. The next frame is the current one plus 1 plus the step, so a step of -1 stays where it is.
class CursorTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    for (int slot : {kCursorSheetSlot, kCursorSaveSlot}) {
      // The save buffer starts with sheet pixels too, so finding page pixels in it later proves
      // that the pass wrote them.
      MakeSurface(slot, 64, 16, 0);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) PixelOf(slot, x, y) = SheetPixel(x, y);
    }
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) PixelOf(kPage, x, y) = PagePixel(x, y);
    // Animation 0: frame 0 of the sheet, hot spot (2, 3), forever.
    CursorAnimTable()[0][0] = {1000, -1, 0, 0, 16, 16, 2, 3};
    // Animation 1: sheet frame 1, hot spot (0, 0).
    CursorAnimTable()[1][0] = {1000, -1, 16, 0, 16, 16, 0, 0};
    CursorAnimSelect()[0] = 0;  // mouse
    CursorAnimSelect()[1] = 1;  // mark kind 0
    CursorPassInputs().frameTickCount = 1;
  }
  // Takes the pointer position, not the image corner: with hot spot (2, 3), a pointer at (100,
  // 100) draws from (98, 97).
  static void ShowMouse(int x, int y) {
    CursorPassInputs().cursorShown = 1;
    CursorPassInputs().cursorX = x;
    CursorPassInputs().cursorY = y;
  }
};

std::vector<uint32_t> CleanPage() {
  std::vector<uint32_t> page(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) page[y * 800 + x] = PagePixel(x, y);
  return page;
}

// A sheet frame drawn at (left, top) of the expected page, key skipped.
void ExpectCursor(std::vector<uint32_t>& page, int sheetX, int left, int top) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t p = SheetPixel(sheetX + x, y);
      if (p != kKey) page[(top + y) * 800 + left + x] = p;
    }
  }
}

// MarkHook captures nothing and answers from these two variables. They outlive a test, so each
// test that installs the hook sets both before it draws.
WaitMarkRequest g_mark{};
int g_markWaiting = 0;
int MarkHook(WaitMarkRequest& mark) {
  mark = g_mark;
  return g_markWaiting;
}
int g_cursorUpdates = 0;
void CountCursorUpdate() { ++g_cursorUpdates; }

TEST_F(CursorTest, MouseCursorIsSavedDrawnAndPutBackWhenItMoves) {
  ShowMouse(100, 100);
  EXPECT_EQ(DrawCursorLayer(0), 1);
  auto expected = CleanPage();
  ExpectCursor(expected, 0, 98, 97);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kPage), 800));
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{98, 97, 114, 113}}));
  EXPECT_EQ(CursorDrawnFlag(), 1);
  const CursorSaveRecord& save = CursorSaveRecords()[kMouseCursor];
  EXPECT_EQ(save.sourceSlot, kCursorSaveSlot);
  EXPECT_EQ(save.destSlot, kCursorPageSlot);
  EXPECT_EQ(save.destRect, (Rect{98, 97, 114, 113}));
  // The page under a cursor is saved at the same coordinates that its frame has on the sheet.
  // Cursors showing separate frames therefore don't overwrite each other's saved pixels.
  EXPECT_EQ(save.sheetRect, (Rect{0, 0, 16, 16}));
  // What the save buffer holds is the clean page under the cursor.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Hex(PixelOf(kCursorSaveSlot, x, y)), Hex(PagePixel(98 + x, 97 + y)));

  DirtyRectList().count = 0;
  ShowMouse(300, 200);
  EXPECT_EQ(DrawCursorLayer(0), 1);
  expected = CleanPage();
  ExpectCursor(expected, 0, 298, 197);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kPage), 800));
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{98, 97, 114, 113}, {298, 197, 314, 213}}));
}

TEST_F(CursorTest, ForcedPassForgetsTheOldCursorInsteadOfRestoringIt) {
  ShowMouse(100, 100);
  DrawCursorLayer(0);
  DirtyRectList().count = 0;
  ShowMouse(300, 200);
  // The argument 1 drops the save record without copying it back. After a real redraw, restoring
  // would paste old page pixels over new ones.
  EXPECT_EQ(DrawCursorLayer(1), 1);
  // Nothing redrew the page here, so the old image stays: the caller's
  // redraw would have covered it.
  auto expected = CleanPage();
  ExpectCursor(expected, 0, 98, 97);
  ExpectCursor(expected, 0, 298, 197);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kPage), 800));
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{298, 197, 314, 213}}));
}

TEST_F(CursorTest, OverlappingMarkAndMouseSaveTheCleanPage) {
  g_mark = {104, 102, 0};
  g_markWaiting = 1;
  SetHook(&SceneHooks::firstWaitingMark, &MarkHook);
  ShowMouse(110, 108);  // screen (108, 105): overlaps the mark at (104, 102)
  // Both places must be saved before either image is drawn. Otherwise the mouse's save would hold
  // mark pixels in the overlap from (108, 105) to (120, 118), and restoring the mouse's place last
  // would bring them back.
  EXPECT_EQ(DrawCursorLayer(0), 1);
  auto expected = CleanPage();
  ExpectCursor(expected, 16, 104, 102);
  ExpectCursor(expected, 0, 108, 105);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kPage), 800));
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{104, 102, 120, 118}, {108, 105, 124, 121}}));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(Hex(PixelOf(kCursorSaveSlot, 16 + x, y)), Hex(PagePixel(104 + x, 102 + y))) << "mark save";
      ASSERT_EQ(Hex(PixelOf(kCursorSaveSlot, x, y)), Hex(PagePixel(108 + x, 105 + y))) << "mouse save";
    }
  }
  // Both gone: both places put back, the page clean again.
  g_markWaiting = 0;
  CursorPassInputs().cursorShown = 0;
  DirtyRectList().count = 0;
  // The result is 0 although two rectangles change: it tells whether a cursor was drawn, not
  // whether the page was touched.
  EXPECT_EQ(DrawCursorLayer(0), 0);
  EXPECT_TRUE(SamePixels(CleanPage(), Snapshot(kPage), 800));
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{104, 102, 120, 118}, {108, 105, 124, 121}}));
  EXPECT_EQ(FullRedrawRequest(), 1) << "a vanished cursor asks for a redraw";
  EXPECT_EQ(CursorDrawnFlag(), 0);
}

TEST_F(CursorTest, SharedAnimationAdvancesTwiceAndKeepsBothPlaces) {
  // Two frames of one tick each: the mark takes one, the mouse the next.
  CursorAnimTable()[0][0] = {1, 0, 0, 0, 16, 16, 0, 0};
  // The mark moves the shared state from frame 0 to 0 + 1 + 0 = 1 and gets sheet x 32. The mouse
  // then moves it to 1 + 1 - 2 = 0 and gets sheet x 0. Restoring must rely on the rectangle in
  // each record, as the state remembers one frame for both.
  CursorAnimTable()[0][1] = {1, -2, 32, 0, 16, 16, 0, 0};
  CursorAnimSelect()[1] = 0;
  g_mark = {10, 10, 0};
  g_markWaiting = 1;
  SetHook(&SceneHooks::firstWaitingMark, &MarkHook);
  ShowMouse(200, 10);
  EXPECT_EQ(DrawCursorLayer(0), 1);
  EXPECT_EQ(CursorSaveRecords()[kMarkCursor].sheetRect, (Rect{32, 0, 48, 16}));
  EXPECT_EQ(CursorSaveRecords()[kMouseCursor].sheetRect, (Rect{0, 0, 16, 16}));
  EXPECT_EQ(CursorAnimState()[0].frame, 0);
  g_markWaiting = 0;
  CursorPassInputs().cursorShown = 0;
  DrawCursorLayer(0);
  EXPECT_TRUE(SamePixels(CleanPage(), Snapshot(kPage), 800)) << "the mark's place is put back too";
}

TEST_F(CursorTest, SameSheetFrameForBothFallsBackToARedraw) {
  CursorAnimSelect()[1] = 0;  // the mark uses the mouse's one-frame animation
  g_mark = {10, 10, 0};
  g_markWaiting = 1;
  SetHook(&SceneHooks::firstWaitingMark, &MarkHook);
  ShowMouse(200, 10);
  EXPECT_EQ(DrawCursorLayer(0), 1);
  // Both saves would need the same 16 x 16 place in the buffer. The mouse keeps it, and source
  // slot 0 marks the other record as having nothing to restore from, so a full redraw has to clear
  // the mark.
  EXPECT_EQ(CursorSaveRecords()[kMarkCursor].sourceSlot, 0);
  EXPECT_EQ(CursorSaveRecords()[kMouseCursor].sourceSlot, kCursorSaveSlot);
  EXPECT_EQ(FullRedrawRequest(), 1);
}

TEST_F(CursorTest, AnimationFramesFollowDurationsAndSteps) {
  CursorAnimTable()[2][0] = {2, 0, 0, 0, 16, 16, 0, 0};
  CursorAnimTable()[2][1] = {3, -2, 16, 0, 16, 16, 0, 0};
  CursorAnimSelect()[0] = 2;
  ShowMouse(50, 50);
  // With one tick per pass, frame 0 reaches its 2 ticks on pass 1, frame 1 its 3 ticks on pass 4,
  // and frame 0 again on pass 6. The frame changes in the pass that completes the duration.
  const int expected[] = {0, 1, 1, 1, 0, 0, 1};
  for (int pass = 0; pass < 7; ++pass) {
    DrawCursorLayer(0);
    EXPECT_EQ(CursorAnimState()[2].frame, expected[pass]) << "pass " << pass;
  }
  // Several ticks in one frame: timer 0 + 4 on frame 1 spends 3 there and
  // leaves 1 on frame 0.
  CursorPassInputs().frameTickCount = 4;
  DrawCursorLayer(0);
  EXPECT_EQ(CursorAnimState()[2].frame, 0);
  EXPECT_EQ(CursorAnimState()[2].timerTicks, 1);
  // No tick, no advance.
  CursorPassInputs().frameTickCount = 0;
  DrawCursorLayer(0);
  EXPECT_EQ(CursorAnimState()[2].frame, 0);
  EXPECT_EQ(CursorAnimState()[2].timerTicks, 1);
}

TEST_F(CursorTest, TimelessFramesArePassedAtOnceAndNeverHang) {
  CursorAnimTable()[3][0] = {0, 1, 0, 0, 16, 16, 0, 0};  // skips frame 1
  CursorAnimTable()[3][2] = {5, 0, 48, 0, 16, 16, 0, 0};
  CursorAnimSelect()[0] = 3;
  ShowMouse(50, 50);
  // Frame 0 takes no time, so this pass leaves it for 0 + 1 + 1 = 2. The single tick is less than
  // the 5 of frame 2, which is therefore the one drawn.
  DrawCursorLayer(0);
  EXPECT_EQ(CursorAnimState()[3].frame, 2);
  EXPECT_EQ(CursorSaveRecords()[kMouseCursor].sheetRect, (Rect{48, 0, 64, 16}));

  // Every frame 0 or less: the pass still returns.
  for (auto& frame : CursorAnimTable()[4]) frame = {0, 0, 0, 0, 16, 16, 0, 0};
  // A negative duration is covered as well as zero. With no frame to use up the tick, advancing
  // until the time is spent would loop forever, so the search needs a limit.
  CursorAnimTable()[4][7].durationTicks = -3;
  CursorAnimSelect()[0] = 4;
  EXPECT_EQ(DrawCursorLayer(0), 1);
}

TEST_F(CursorTest, WhatDrawsNoCursor) {
  struct Case {
    const char* name;
    void (*setup)();
  } cases[] = {
      {"not shown", [] { CursorPassInputs().cursorShown = 0; }},
      {"hidden by the hide word", [] { CursorPassInputs().cursorHideWord = 0x01; }},
      {"hidden with the messages", [] { CursorPassInputs().messageHideState = 1; }},
      {"animation 8", [] { CursorAnimSelect()[0] = 8; }},
      {"animation -1", [] { CursorAnimSelect()[0] = -1; }},
      {"no sheet", [] { FreeSurfaceSlot(kCursorSheetSlot); }},
      {"no save buffer", [] { FreeSurfaceSlot(kCursorSaveSlot); }},
      {"cursor file loaded", [] { CursorPassInputs().cursorFileHandle = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases free surfaces and change the selected animation, so the fixture is rebuilt for
    // each one, on top of the call gtest has already made.
    SetUp();
    ShowMouse(100, 100);
    c.setup();
    g_cursorUpdates = 0;
    SetHook(&SceneHooks::updateCursor, &CountCursorUpdate);
    EXPECT_EQ(DrawCursorLayer(0), 0);
    EXPECT_TRUE(SamePixels(CleanPage(), Snapshot(kPage), 800));
    EXPECT_EQ(g_cursorUpdates, CursorPassInputs().cursorFileHandle != 0 ? 1 : 0);
  }
  // Forced shows it whatever hides it.
  SetUp();
  ShowMouse(100, 100);
  CursorPassInputs().cursorShown = 0;
  CursorPassInputs().cursorHideWord = 0xFF;
  CursorPassInputs().messageHideState = 1;
  CursorPassInputs().cursorForced = 1;
  EXPECT_EQ(DrawCursorLayer(0), 1);
}

TEST_F(CursorTest, MarkOfTheFirstWaitingWindowOnly) {
  SetHook(&SceneHooks::firstWaitingMark, &MarkHook);
  g_markWaiting = 1;
  g_mark = {40, 40, 0};
  struct Case {
    const char* name;
    uint32_t hideWord;
    uint32_t messageHide;
    int kind;
    int drawn;
  } cases[] = {
      {"shown", 0, 0, 0, 1},
      {"mark hidden by the second byte", 0x100, 0, 0, 0},
      {"mouse byte does not hide it", 0x01, 0, 0, 1},
      {"messages hidden", 0, 0x100, 0, 0},
      {"kind past the table", 0, 0, 7, 0},
      {"negative kind", 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In both words the low byte concerns the mouse and the second byte the mark: 0x100 hides the
    // mark, while 0x01 leaves it visible.
    CursorPassInputs().cursorHideWord = c.hideWord;
    CursorPassInputs().messageHideState = c.messageHide;
    g_mark.kind = c.kind;
    EXPECT_EQ(DrawCursorLayer(0), c.drawn);
    DrawCursorLayer(0);
  }
  // A cursor file's cursor: the system draws the mouse, the mark is still ours.
  g_mark.kind = 0;
  CursorPassInputs().cursorHideWord = 0;
  CursorPassInputs().messageHideState = 0;
  CursorPassInputs().cursorFileHandle = 3;
  ShowMouse(300, 300);
  DirtyRectList().count = 0;
  // Being forced, this pass restores no earlier mark, so the list holds one rectangle. The mouse
  // at (300, 300) adds none, although it is shown.
  EXPECT_EQ(DrawCursorLayer(1), 1);
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{40, 40, 56, 56}}));
}

TEST_F(CursorTest, NoDrawOnlyUpdatesTheSystemCursor) {
  ShowMouse(100, 100);
  CursorPassInputs().cursorFileHandle = 1;
  g_cursorUpdates = 0;
  SetHook(&SceneHooks::updateCursor, &CountCursorUpdate);
  NoDrawFlag() = 1;
  EXPECT_EQ(DrawCursorLayer(0), 0);
  EXPECT_EQ(g_cursorUpdates, 1);
  EXPECT_TRUE(SamePixels(CleanPage(), Snapshot(kPage), 800));
}

TEST_F(CursorTest, VanishedCursorRedrawsTheNextFrameThroughTheComposition) {
  MakeSurface(20, 800, 600, 0xFF224466);
  PlaceObject(0, 20, 0, 0);
  ShowMouse(100, 100);
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  // Standing still it is still put back and drawn again.
  EXPECT_EQ(ComposeFrame(), PresentKind::kDirtyRects);
  // The first rectangle is the old place put back, the second the new image drawn at the same
  // spot.
  EXPECT_EQ(DirtyRects(), (std::vector<Rect>{{98, 97, 114, 113}, {98, 97, 114, 113}}));
  // Gone: its place is put back but the pass drew nothing, so only the
  // kept redraw of the next frame shows it.
  CursorPassInputs().cursorShown = 0;
  EXPECT_EQ(ComposeFrame(), PresentKind::kNothing);
  EXPECT_EQ(FullRedrawRequest(), 1) << "kept for the next frame";
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);
  EXPECT_EQ(FullRedrawRequest(), 0);
  EXPECT_TRUE(SamePixels(std::vector<uint32_t>(800 * 600, 0xFF224466), Snapshot(kPage), 800));
}

}  // namespace
}  // namespace emaki::test
