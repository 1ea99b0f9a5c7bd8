// Movie pictures over the last presented page, on the null display.
#include "movie/movie_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"
#include "display/surface/surface_table.h"
#include "movie/movie_slots.h"
#include "movie_fixtures.h"
#include "platform/backend.h"
#include "platform/display_window.h"
#include "platform/sound_device.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

// The page is filled with this opaque colour, so an exact match with it later means that no movie
// touched the pixel.
constexpr uint32_t kPage = 0xFF203040u;

// The index counts 800 pixels to a row, the width SetUp gives the display. The coordinates are not
// checked, so they must stay inside 800 x 600.
uint32_t Shown(int x, int y) { return platform::ShownScreen()[y * 800 + x]; }

TEST(MovieBlend, AlphaMixesPerChannelAndScalesByNearestSample) {
  const std::vector<uint32_t> picture{0xFF0000FFu, 0xFF00FF00u};  // 2 x 1
  std::vector<uint32_t> target(4 * 2, 0xFF804020u);
  // The target is 4 x 2 pixels and its pitch is in bytes, 4 * 4 = 16. A two-pixel picture
  // stretched over four columns gives each source pixel two neighbouring columns.
  BlendMoviePicture(picture.data(), 2, 1, target.data(), 16, 4, 2, {0, 0, 4, 1}, 255);
  EXPECT_EQ(target[0], 0xFF0000FFu);
  EXPECT_EQ(target[1], 0xFF0000FFu);
  EXPECT_EQ(target[2], 0xFF00FF00u);
  EXPECT_EQ(target[3], 0xFF00FF00u);
  EXPECT_EQ(target[4], 0xFF804020u);  // outside the rectangle
  // 128 of 255: red 0x80 -> (0 * 128 + 0x80 * 127 + 127) / 255 = 64.
  BlendMoviePicture(picture.data(), 2, 1, target.data(), 16, 4, 2, {2, 1, 2, 1}, 128);
  // Blue rises from 0x20: (0xFF * 128 + 0x20 * 127 + 127) / 255 = 144 = 0x90.
  EXPECT_EQ(target[6], 0xFF402090u);
  EXPECT_EQ(target[7], 0xFF40A010u);
  // Cut at the target's edges.
  BlendMoviePicture(picture.data(), 2, 1, target.data(), 16, 4, 2, {-2, 1, 4, 5}, 255);
  // The rectangle starts two columns left of the target, so column 0 is its third column and must
  // sample the second, green pixel. Sampling that restarted at the cut would give the first one.
  EXPECT_EQ(target[4], 0xFF00FF00u);
}

class MovieDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    ASSERT_TRUE(platform::OpenSoundDevice());
    ASSERT_TRUE(platform::CreateGameWindow({}));
    ASSERT_EQ(CreateDisplay(800, 600, 32, 0x300), 1);
    ASSERT_FALSE(test::PatternMovie().empty());
    ASSERT_TRUE(dir_.Write("Movie/op.mpg", test::PatternMovie()));
    MovieInit();
    SurfaceRecord* page = SurfaceSlot(kDrawPageSlot);
    for (int y = 0; y < 600; ++y) {
      // The pitch counts bytes, so the row is found in bytes before the cast to pixels.
      auto* row = reinterpret_cast<uint32_t*>(page->pixels + y * page->pitch);
      for (int x = 0; x < 800; ++x) row[x] = kPage;
    }
    // This puts the filled page on the screen; every later check against kPage relies on it.
    ASSERT_EQ(PresentFrame(0, nullptr, 0), 1);
  }
  void TearDown() override {
    // The slots go first, while the display and the sound device their movies use still exist.
    ResetMovieSlots();
    ResetDisplayState();
    platform::DestroyGameWindow();
    platform::CloseSoundDevice();
  }
  test::TempGameDir dir_;
};

TEST_F(MovieDrawTest, TheFirstPictureIsShownInsideThePlacement) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 100, 50, -1, -1, 1, 0, 255, 0, 0), 1);
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 0);  // the game presents nothing now
  MoviePollEvents();
  for (auto [x, y] : test::FlatPatternPoints()) {
    const uint32_t want = test::PatternPicture()[y * test::kMovieWidth + x];
    EXPECT_LE(test::ChannelDistance(Shown(100 + x, 50 + y), want), 24) << "at (" << x << ", " << y << ")";
  }
  // One pixel outside each edge in turn: left, top, right (100 + 160) and bottom (50 + 120).
  EXPECT_EQ(Shown(99, 50), kPage);
  EXPECT_EQ(Shown(100, 49), kPage);
  EXPECT_EQ(Shown(100 + test::kMovieWidth, 60), kPage);
  EXPECT_EQ(Shown(110, 50 + test::kMovieHeight), kPage);
}

TEST_F(MovieDrawTest, ScaledIntoItsPlacementAndTheGameDrawsAgainAfterTheEnd) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, 320, 240, 1, 0, 255, 0, 0), 1);
  MoviePollEvents();
  for (auto [x, y] : test::FlatPatternPoints()) {
    const uint32_t want = test::PatternPicture()[y * test::kMovieWidth + x];
    // 320 x 240 doubles both sides, so the pattern's point (x, y) is looked for at (2x, 2y).
    EXPECT_LE(test::ChannelDistance(Shown(2 * x, 2 * y), want), 24) << "at (" << x << ", " << y << ")";
  }
  EXPECT_EQ(Shown(320, 0), kPage);
  int polls = 0;
  while (MovieSlotView(0).built && polls++ < 200) {
    test::PullMixer(20);
    MoviePollEvents();
  }
  ASSERT_FALSE(MovieSlotView(0).built);
  EXPECT_EQ(NoDrawFlag(), 0);
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 1);
  // This point lay inside the movie, so finding the page's colour shows that the game's present
  // replaced the last picture.
  EXPECT_EQ(Shown(10, 10), kPage);
}

TEST_F(MovieDrawTest, AHiddenMovieDrawsNothingAndLetsTheGamePresent) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 0, 0, 255, 0, 0), 1);
  // With the flags at 0 the movie runs without claiming the screen, so the flag that holds back
  // the game's presents stays 0.
  EXPECT_EQ(NoDrawFlag(), 0);
  MoviePollEvents();
  EXPECT_EQ(Shown(10, 10), kPage);
  EXPECT_EQ(PresentFrame(0, nullptr, 0), 1);
}

}  // namespace
}  // namespace emaki
