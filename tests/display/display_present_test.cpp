// Presenting the drawing page on the null backend: what the screen shows,
// read back from the kept image.
#include "display/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/picture_cache.h"
#include "display/surface/surface_table.h"
#include "platform/backend.h"
#include "platform/display_window.h"

namespace emaki {
namespace {

// Draws a page whose pixels each encode their position, presents it and compares the shown image
// pixel by pixel. The fixture makes the window, then the display, then the pattern, and each test
// changes one thing, such as the shake offset, the rectangle list or the device, before it
// presents. A failed present returns 0 and raises DisplayLost, and a lost device needs
// ResetDisplay before frames show again. Display, surfaces and cache are global, so they are reset
// on both sides of each test.
constexpr int kW = 800;
constexpr int kH = 600;

// Every page pixel distinct and never black, so a shift shows.
uint32_t PagePixel(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * kW + x + 1); }

// The shown image has no padding between rows, so a row is exactly kW pixels; x and y must lie on
// the screen.
uint32_t Shown(int x, int y) { return platform::ShownScreen()[y * kW + x]; }

void DrawPattern(int slot) {
  SurfaceRecord* page = SurfaceSlot(slot);
  ASSERT_NE(page, nullptr);
  for (int y = 0; y < kH; ++y) {
    // The pitch counts bytes, so the row's address is worked out before the cast to pixels.
    auto* row = reinterpret_cast<uint32_t*>(page->pixels + y * page->pitch);
    for (int x = 0; x < kW; ++x) row[x] = PagePixel(x, y);
  }
}

// The whole shown image against an expectation, naming the first miss.
template <typename Expected>
void ExpectScreen(Expected expected) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t want = expected(x, y);
      if (Shown(x, y) != want) {
        // FAIL returns from the function, so a wrong image gives one message and not up to 480000.
        FAIL() << "first differing pixel (" << x << ", " << y << "): shown 0x" << std::hex << Shown(x, y)
               << ", expected 0x" << want;
      }
    }
  }
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    platform::InitPlatform(platform::BackendKind::kNull);
    ASSERT_TRUE(platform::CreateGameWindow({}));
    ASSERT_EQ(CreateDisplay(kW, kH, 32, 0x300), 1);
    DrawPattern(kDrawPageSlot);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetDisplayState();
    ResetSurfaceTable();
    ResetPictureCache();
    platform::ResetDisplayWindow();
  }
};

TEST_F(DisplayTest, CreationMakesThePrimaryAndTwoPages) {
  for (int slot : {kPrimarySurfaceSlot, kDrawPageSlot, kSecondPageSlot}) {
    const SurfaceRecord* record = SurfaceSlot(slot);
    ASSERT_NE(record, nullptr) << slot;
    EXPECT_EQ(record->width, kW);
    EXPECT_EQ(record->height, kH);
    EXPECT_EQ(record->bitsPerPixel, 32);
    EXPECT_EQ(record->pitch, kW * 4);
  }
  EXPECT_EQ(SurfaceSlot(1003), nullptr);
  EXPECT_EQ(CurrentDisplayMode().bitsPerPixel, 32);
  EXPECT_EQ(DisplayFlags(), 0x300u);
  EXPECT_EQ(WaitVerticalBlank(), 1);
}

TEST_F(DisplayTest, WholePageWithoutShake) {
  // The arguments are the page, a rectangle list and its length. Page 0 is the drawing page, and a
  // null list with length 0 presents all of it.
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 1);
  ExpectScreen([](int x, int y) { return PagePixel(x, y); });
  EXPECT_EQ(DisplayLost(), 0);
}

TEST_F(DisplayTest, ShakeShiftsThePageAndBlackensTheUncoveredBands) {
  struct Case {
    int32_t ox, oy;
  };
  // With (-5, -5) the screen's corner shows page pixel (5, 5), and the last five columns and rows
  // are black. With -800 the whole page is moved off and nothing but black is left.
  for (const Case c : {Case{10, 0}, Case{-5, -5}, Case{0, 7}, Case{3, -2}, Case{-800, 0}}) {
    SCOPED_TRACE(testing::Message() << "offset " << c.ox << ", " << c.oy);
    ScreenOffset() = {c.ox, c.oy};
    ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
    ExpectScreen([&](int x, int y) -> uint32_t {
      // The expectation works backwards: a screen pixel comes from the page pixel at its own place
      // minus the offset, and is 0 where that falls outside the page.
      const int px = x - c.ox;
      const int py = y - c.oy;
      if (px < 0 || px >= kW || py < 0 || py >= kH) return 0;
      return PagePixel(px, py);
    });
  }
}

TEST_F(DisplayTest, OffsetTenLeavesColumnsZeroToNineBlack) {
  ScreenOffset() = {10, 0};
  ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
  for (int y : {0, 300, 599}) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Shown(x, y), 0u) << x << "," << y;
    EXPECT_EQ(Shown(10, y), PagePixel(0, y));
    // Page column 789 is the last one still on the screen; 790 to 799 are pushed off the right
    // edge.
    EXPECT_EQ(Shown(799, y), PagePixel(789, y));
  }
}

TEST_F(DisplayTest, ARectangleListPresentsOnlyItsUnion) {
  ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
  // The page is repainted after a full present, so the old pattern marks each pixel that the
  // second present leaves alone.
  FillSurface(kDrawPageSlot, nullptr, 0xFF123456);
  // Pixel (160, 110) lies in neither rectangle but inside the union, so it is presented as well.
  const Rect rects[] = {{100, 100, 150, 120}, {180, 130, 200, 150}};  // union (100, 100, 200, 150)
  ASSERT_EQ(PresentFrame(0, rects, 2), 1);
  ExpectScreen([](int x, int y) {
    const bool inside = x >= 100 && x < 200 && y >= 100 && y < 150;
    return inside ? 0xFF123456u : PagePixel(x, y);
  });
}

TEST_F(DisplayTest, ARectangleListWithShakeKeepsBandsInsideTheArea) {
  ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
  // Screen column 790 now takes page column 795, and 794 takes 799. From 795 on the page has run
  // out, so black fills the rest, but only within the presented area.
  ScreenOffset() = {-5, -5};
  const Rect rect{790, 590, 800, 600};
  ASSERT_EQ(PresentFrame(0, &rect, 1), 1);
  ExpectScreen([](int x, int y) -> uint32_t {
    if (x < 790 || y < 590) return PagePixel(x, y);  // not presented again
    if (x >= 795 || y >= 595) return 0;
    return PagePixel(x + 5, y + 5);
  });
}

TEST_F(DisplayTest, NoDrawFlagPresentsNothing) {
  const uint64_t before = platform::ShownScreenPresentCount();
  NoDrawFlag() = 1;
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 0);
  // A present held back by the flag returns 0 like a failure but does not mark the display lost.
  // The screen stays all 0 because this test has presented nothing before.
  EXPECT_EQ(DisplayLost(), 0);
  EXPECT_EQ(platform::ShownScreenPresentCount(), before);
  ExpectScreen([](int, int) { return 0u; });
}

TEST_F(DisplayTest, AMissingPageOrALostDeviceMarksTheDisplayLost) {
  FreeSurfaceSlot(kSecondPageSlot);
  // Page 1 is the second page, whose slot has just been freed.
  EXPECT_EQ(PresentFrame(1, nullptr, 0), 0);
  EXPECT_EQ(DisplayLost(), 1);
  // The flag is cleared by hand so that the next check sees it raised by the device loss alone.
  DisplayLost() = 0;
  platform::NoteScreenDeviceLost();
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 0);
  EXPECT_EQ(DisplayLost(), 1);
}

TEST_F(DisplayTest, ADeviceResetRecoversThroughTheModeSwitchPath) {
  platform::NoteScreenDeviceLost();
  ASSERT_EQ(PresentFrame(0, nullptr, 0), 0);
  ASSERT_EQ(DisplayLost(), 1);
  DisplayLost() = 0;
  // The reset makes presenting possible again and keeps the drawing page, so the old pattern shows
  // without being drawn anew.
  EXPECT_EQ(ResetDisplay(kW, kH, 32, 0x300), 1);
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 1);
  EXPECT_EQ(DisplayLost(), 0);
  ExpectScreen([](int x, int y) { return PagePixel(x, y); });
}

TEST_F(DisplayTest, AModeSwitchKeepsPicturesAndTheDrawingPage) {
  ASSERT_EQ(CreateSurfaceSlot(5, 3, 2, 0), 1);
  FillSurface(5, nullptr, 0xFFABCDEF);
  FillSurface(kSecondPageSlot, nullptr, 0xFF010203);
  // A mode switch runs in this order: save, rebuild, restore. Saving or restoring a second time
  // returns 0.
  ASSERT_EQ(SaveSurfaces(), 1);
  EXPECT_EQ(SaveSurfaces(), 0);  // already saved: nothing changes
  EXPECT_EQ(SurfacesSaved(), 1);
  ASSERT_EQ(RebuildDisplay(kW, kH, 32, 0x304), 1);
  ASSERT_EQ(RestoreSurfaces(), 1);
  EXPECT_EQ(RestoreSurfaces(), 0);
  EXPECT_EQ(DisplayFlags(), 0x304u);
  EXPECT_TRUE(platform::GameWindowFullScreen());
  ASSERT_EQ(IsSurfaceValid(5), 1);
  // Index 5 is the last of the 3 x 2 picture's six pixels, so the picture came back to its end.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(SurfaceSlot(5)->pixels)[5], 0xFFABCDEFu);
  const auto* second = reinterpret_cast<const uint32_t*>(SurfaceSlot(kSecondPageSlot)->pixels);
  EXPECT_EQ(second[0], 0u);  // the second page starts blank
  ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
  ExpectScreen([](int x, int y) { return PagePixel(x, y); });
}

TEST_F(DisplayTest, ModeChoice) {
  using platform::ScreenMode;
  struct Case {
    std::vector<ScreenMode> modes;
    uint32_t flags;
    int created;
    int depth;
  };
  const Case cases[] = {
      {{{640, 480, 60, 32}, {1024, 768, 60, 32}}, 0x300, 0, 0},  // no 800 x 600 at all
      {{{800, 600, 60, 8}}, 0x300, 0, 0},                        // only a depth that is never tried
      {{{800, 600, 60, 16}}, 0x304, 1, 16},                      // 32 missing, 16 runs
      {{{800, 600, 60, 24}, {800, 600, 60, 32}}, 0x300, 1, 32},  // asked depth first
  };
  for (const Case& c : cases) {
    // The mode list must be in place before the display is created, since creation picks its depth
    // from it.
    platform::SetNullScreenModes(c.modes);
    EXPECT_EQ(CreateDisplay(kW, kH, 32, c.flags), c.created);
    if (c.created) {
      EXPECT_EQ(CurrentDisplayMode().bitsPerPixel, c.depth);
      EXPECT_EQ(SurfaceSlot(kDrawPageSlot)->bitsPerPixel, 32);  // pages stay 32-bit
    }
  }
  // The last case left 800 x 600 at 24 and 32 bits, so a search for 15 finds no match and gives
  // -2.
  EXPECT_EQ(FindDisplayMode(800, 600, 15), -2);
}

TEST_F(DisplayTest, CreationSetsTheCacheBudgetAgainFromItsSettings) {
  SetMemoryStatusSource([] { return MemoryStatus{uint64_t{1} << 31, uint64_t{1} << 31}; });
  // Ten percent of 2 GB is about 205 MB, more than the maximum, so the budget is 128 MB both now
  // and when creation works it out again.
  SetPictureCacheBudget(10, 0, 64u << 20, 0, 128u << 20);
  ASSERT_EQ(CreateSurfaceSlot(5, 4, 4, 0), 1);
  ASSERT_GE(CachePicture(5, "Graph\\a.png", 256), 0);
  ASSERT_EQ(CreateDisplay(kW, kH, 32, 0x300), 1);
  // Creating the display sets the budget anew, and that empties the cache.
  EXPECT_EQ(FindCachedPicture("Graph\\a.png"), -1);
  EXPECT_EQ(PictureCacheBudget(), 128u << 20);
}

TEST(DisplayWindow, CaptionIsShownAsUtf8) {
  platform::ResetDisplayWindow();
  platform::WindowSettings settings;
  // Each of the three characters takes two bytes in Shift-JIS and three in UTF-8, so six bytes
  // become nine.
  settings.captionSjis = "\x83\x65\x83\x58\x83\x67";  // テスト
  ASSERT_TRUE(platform::CreateGameWindow(settings));
  EXPECT_EQ(platform::GameWindowCaption(), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  platform::ShowGameWindow(false);
  // A hidden window still exists; the reset below is what ends it.
  EXPECT_FALSE(platform::GameWindowVisible());
  platform::ResetDisplayWindow();
  EXPECT_FALSE(platform::GameWindowExists());
}

}  // namespace
}  // namespace emaki
