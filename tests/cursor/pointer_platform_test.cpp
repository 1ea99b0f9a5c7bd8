// The platform's pointer cursors, warps and clip: recorded on the null
// backend, handed to SDL on the sdl backend (dummy video driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/system_cursor.h"

namespace emaki {
namespace {

// Takes the platform's pointer calls through a cursor's life, from creation to showing, animation
// and destruction, and then through warps and clips, with each test run once per backend. A cursor
// is known by its handle, and 0 stands for a refused creation or for no cursor. The window has to
// exist before the screen is opened, and teardown drops cursors and window while the platform is
// still up.
class PointerTest : public ::testing::TestWithParam<platform::BackendKind> {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video starts, so it has to be set before the platform is
    // initialised.
    if (GetParam() == platform::BackendKind::kSdl) setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::InitPlatform(GetParam());
    platform::WindowSettings settings;
    settings.visible = false;
    // Without SDL video the test is skipped instead of failed; gtest still calls TearDown after a
    // skip, so the platform is shut down on that path too.
    if (!platform::CreateGameWindow(settings)) GTEST_SKIP() << "no SDL video";
    ASSERT_TRUE(platform::OpenScreen());
  }
  void TearDown() override {
    platform::ResetPointerCursors();
    platform::ResetDisplayWindow();
    platform::ShutdownPlatform();
  }
};

TEST_P(PointerTest, CursorsAreMadeShownAndDestroyed) {
  const std::vector<uint32_t> pixels(4 * 3, 0xFF112233);
  // The hot spot (3, 2) is the last pixel of a 4 x 3 image, the furthest one allowed. The second
  // cursor takes its four pixels from the start of the same buffer.
  const int a = platform::CreatePointerCursor(pixels.data(), 4, 3, 3, 2);
  const int b = platform::CreatePointerCursor(pixels.data(), 2, 2, 0, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  platform::PointerCursorImage image;
  ASSERT_TRUE(platform::PointerCursorOf(a, &image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.hotX, 3);
  EXPECT_EQ(image.hotY, 2);
  EXPECT_EQ(image.pixels, pixels);

  platform::ShowPointerCursor(a);
  EXPECT_EQ(platform::ShownPointerCursor(), a);
  platform::ShowPointerCursor(b);
  EXPECT_EQ(platform::ShownPointerCursor(), b);
  platform::SetWindowClassCursor(b);
  EXPECT_EQ(platform::WindowClassCursor(), b);
  // A destroyed cursor is neither shown nor the window's any more.
  platform::DestroyPointerCursor(b);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
  EXPECT_EQ(platform::WindowClassCursor(), 0);
  // The first cursor is no longer shown but still lives, since showing another one does not
  // destroy it.
  EXPECT_EQ(platform::LivePointerCursorCount(), 1);

  // The arrow keeps one handle however often it is asked for, and destroying it does nothing: it
  // stays shown and can still be looked up.
  const int arrow = platform::ArrowPointerCursor();
  EXPECT_EQ(platform::ArrowPointerCursor(), arrow);
  platform::ShowPointerCursor(arrow);
  platform::DestroyPointerCursor(arrow);
  EXPECT_EQ(platform::ShownPointerCursor(), arrow);
  EXPECT_TRUE(platform::PointerCursorOf(arrow, nullptr));
  platform::ShowPointerCursor(12345);  // no such cursor
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
}

TEST_P(PointerTest, CursorsOutsideTheLimitsAreRefused) {
  // The buffer is large enough for every size tried, so a refusal comes from the limits and not
  // from too few pixels.
  const std::vector<uint32_t> pixels(257 * 257, 0);
  const struct {
    // Sides run from 1 to 256 and the hot spot must lie inside the image: with a width of 4, x may
    // be 0 to 3, so 4 and -1 are refused.
    int width, height, hotX, hotY;
  } cases[] = {{0, 4, 0, 0}, {4, 0, 0, 0}, {257, 4, 0, 0}, {4, 257, 0, 0},
               {4, 4, 4, 0}, {4, 4, 0, 4}, {4, 4, -1, 0},  {4, 4, 0, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CreatePointerCursor(pixels.data(), c.width, c.height, c.hotX, c.hotY), 0)
        << c.width << "x" << c.height << " at " << c.hotX << "," << c.hotY;
  }
  EXPECT_EQ(platform::CreatePointerCursor(nullptr, 4, 4, 0, 0), 0);
  // The largest size with its last pixel as the hot spot is still accepted.
  EXPECT_NE(platform::CreatePointerCursor(pixels.data(), 256, 256, 255, 255), 0);
}

TEST_P(PointerTest, AnimatedCursorsStepThroughTheirFrames) {
  platform::PointerCursorImage a{2, 2, 0, 0, false, std::vector<uint32_t>(4, 0xFF0000AA)};
  platform::PointerCursorImage b{2, 2, 1, 1, false, std::vector<uint32_t>(4, 0xFF0000BB)};
  const std::vector<platform::PointerCursorImage> frames = {a, b};
  // A step is a frame index and a time in milliseconds. The first step names frame 1, so a new
  // animation starts with the second image.
  const std::vector<platform::PointerAnimationStep> steps = {{1, 50}, {0, 0}, {1, 20}};
  // With the clock standing still, the start time read below is exactly the moment the cursor was
  // shown.
  platform::UseManualClock(5000, platform::CalendarTime{});
  const int handle = platform::CreateAnimatedPointerCursor(frames, steps);
  ASSERT_NE(handle, 0);
  platform::PointerCursorImage first;
  ASSERT_TRUE(platform::PointerCursorOf(handle, &first));
  EXPECT_EQ(first.pixels, b.pixels);  // the first step's frame
  platform::ShowPointerCursor(handle);
  const uint32_t start = platform::NowMs();
  // 50 ms, then a step of no time held for 1 ms, then 20 ms: 71 a cycle.
  const struct {
    // Frame 1 stays for 0 to 49, frame 0 for 50 alone, and frame 1 for 51 to 70. At 71 the cycle
    // starts again, so 121 is 50 ms into the second round and gives frame 0.
    uint32_t at;
    int frame;
  } cases[] = {{0, 1}, {49, 1}, {50, 0}, {51, 1}, {70, 1}, {71, 1}, {121, 0}};
  for (const auto& c : cases) {
    platform::AdvancePointerAnimation(start + c.at);
    EXPECT_EQ(platform::ShownPointerFrame(), c.frame) << c.at;
  }
  // Shown anew, it starts over.
  platform::ShowPointerCursor(0);
  EXPECT_EQ(platform::ShownPointerFrame(), 0);
  platform::ShowPointerCursor(handle);
  EXPECT_EQ(platform::ShownPointerFrame(), 1);
  platform::DestroyPointerCursor(handle);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
  EXPECT_EQ(platform::LivePointerCursorCount(), 0);

  // Two frames have the indexes 0 and 1, so a step naming frame 2 is refused, and so is an
  // animation without steps.
  const std::vector<platform::PointerAnimationStep> badStep = {{2, 10}};
  EXPECT_EQ(platform::CreateAnimatedPointerCursor(frames, badStep), 0);
  EXPECT_EQ(platform::CreateAnimatedPointerCursor(frames, {}), 0);
  platform::PointerCursorImage wrong{3, 2, 0, 0, false, std::vector<uint32_t>(4, 0)};
  EXPECT_EQ(platform::CreateAnimatedPointerCursor(std::vector<platform::PointerCursorImage>{wrong}, steps), 0);
  // The fixture does not touch the clock, so the test gives the real one back itself.
  platform::UseRealClock();
}

TEST_P(PointerTest, WarpsAndClipsAreKept) {
  // Nothing has been warped yet, so the answer is false; null pointers ask only whether there is a
  // warp.
  EXPECT_FALSE(platform::LastPointerWarp(nullptr, nullptr));
  platform::WarpPointer(640, 480);
  int x = 0, y = 0;
  ASSERT_TRUE(platform::LastPointerWarp(&x, &y));
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 480);

  const platform::ScreenRect rect{10, 20, 110, 220};
  // The rectangle is given as left, top, right, bottom and can be read back until a null pointer
  // lifts the clip.
  platform::SetPointerClip(&rect);
  platform::ScreenRect kept{};
  ASSERT_TRUE(platform::PointerClip(&kept));
  EXPECT_EQ(kept.left, 10);
  EXPECT_EQ(kept.bottom, 220);
  platform::SetPointerClip(nullptr);
  EXPECT_FALSE(platform::PointerClip(nullptr));
}

// The last argument names the two runs Null and Sdl, so a failure tells which backend it came
// from.
INSTANTIATE_TEST_SUITE_P(Backends, PointerTest,
                         ::testing::Values(platform::BackendKind::kNull, platform::BackendKind::kSdl),
                         [](const auto& info) { return info.param == platform::BackendKind::kSdl ? "Sdl" : "Null"; });

}  // namespace
}  // namespace emaki
