// The sdl backend's present path on SDL's dummy video driver: the window,
// the renderer and the streaming texture are real, the screen is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "display/display.h"
#include "display/surface/surface_table.h"
#include "platform/backend.h"
#include "platform/display_window.h"

namespace emaki {
namespace {

// Presents through SDL without a real screen and reads the kept image back, in a window and in
// full screen. Each test creates the display, paints the drawing page in one colour, presents it
// and looks at single pixels on either side of an edge. The window made in SetUp has to come
// before the display, and teardown clears display and surfaces before the window and the platform.
class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver when video starts, so the variable is set before InitPlatform.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::InitPlatform(platform::BackendKind::kSdl);
    platform::WindowSettings settings;
    settings.visible = false;
    if (!platform::CreateGameWindow(settings)) GTEST_SKIP() << "no SDL video";
  }
  void TearDown() override {
    ResetDisplayState();
    ResetSurfaceTable();
    platform::ResetDisplayWindow();
    platform::ShutdownPlatform();
  }
};

TEST_F(SdlDisplayTest, PresentsWholeAndByRectangle) {
  ASSERT_EQ(CreateDisplay(800, 600, 32, 0x300), 1);
  FillSurface(kDrawPageSlot, nullptr, 0xFF336699);
  // A shift of 4 leaves columns 0 to 3 black, so pixel 3 is 0 and pixel 4 is the page's first.
  ScreenOffset() = {4, 0};
  ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
  EXPECT_EQ(platform::ShownScreen()[3], 0u);
  EXPECT_EQ(platform::ShownScreen()[4], 0xFF336699u);
  const Rect rect{10, 10, 20, 20};
  FillSurface(kDrawPageSlot, nullptr, 0xFF000001);
  ASSERT_EQ(PresentFrame(0, &rect, 1), 1);
  // Pixel (15, 15) is inside the rectangle and takes the new colour, while (15, 5) is above it and
  // keeps the colour of the first present.
  EXPECT_EQ(platform::ShownScreen()[15 * 800 + 15], 0xFF000001u);
  EXPECT_EQ(platform::ShownScreen()[5 * 800 + 15], 0xFF336699u);
  EXPECT_EQ(DisplayLost(), 0);
}

TEST_F(SdlDisplayTest, FullScreenMapsWindowPointsBackToTheClientArea) {
  ASSERT_EQ(CreateDisplay(800, 600, 32, 0x304), 1);
  EXPECT_TRUE(platform::GameWindowFullScreen());
  // Starting at -1 makes the checks fail if the call leaves the outputs unwritten.
  int x = -1;
  int y = -1;
  platform::WindowToClient(0, 0, &x, &y);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  // The setting is changed through the returned reference, to check that a frame is also presented
  // without the wait.
  WaitVerticalBlank() = 0;
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 1);
}

TEST_F(SdlDisplayTest, ARenderDeviceResetLosesTheDisplayUntilItIsMadeAgain) {
  ASSERT_EQ(CreateDisplay(800, 600, 32, 0x300), 1);
  platform::NoteScreenDeviceLost();
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 0);
  EXPECT_EQ(DisplayLost(), 1);
  DisplayLost() = 0;
  ASSERT_EQ(ResetDisplay(800, 600, 32, 0x300), 1);
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 1);
}

// The window's own surface in a window, a renderer in full screen, and back.
TEST_F(SdlDisplayTest, SwitchesBetweenWindowSurfaceAndRendererKeepPresenting) {
  ASSERT_EQ(CreateDisplay(800, 600, 32, 0x300), 1);
  FillSurface(kDrawPageSlot, nullptr, 0xFF112233);
  // Starting from a window, the four resets cross into full screen and back twice, and each stop
  // presents once whole and once by rectangle.
  for (uint32_t flags : {0x304u, 0x300u, 0x304u, 0x300u}) {
    ASSERT_EQ(ResetDisplay(800, 600, 32, flags), 1) << flags;
    EXPECT_EQ(platform::GameWindowFullScreen(), (flags & kDisplayFullScreen) != 0) << flags;
    const Rect rect{0, 0, 8, 8};
    EXPECT_EQ(PresentFrame(0, nullptr, 0), 1) << flags;
    EXPECT_EQ(PresentFrame(0, &rect, 1), 1) << flags;
    EXPECT_EQ(DisplayLost(), 0) << flags;
  }
  // Back in a window the page is what the window's surface shows.
  EXPECT_EQ(platform::ShownScreen()[799], 0xFF112233u);
}

}  // namespace
}  // namespace emaki
