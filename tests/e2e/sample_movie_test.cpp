// The sample's opening movie played in a small game of its own: after the
// first frame, `ExtCall "movie", "opening"` shows the movie centred on the
// black screen, frame by frame, and returns at its end or at a click, the
// movie closed and the game drawing again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "game_session.h"
#include "movie/movie_slots.h"
#include "sample_part_game.h"
#include "script/register_file.h"

namespace emaki::test {
namespace {

constexpr int kReturned = 50;  // the start script's: 2 once the movie returned
constexpr int kMovieStep = 600;

// After the movie the game's own picture, a plain blue.
const char* const kStartScript =
    ":start\n"
    "Wait 1\n"
    "RedrawWait\n"
    "@50 = 1\n"
    "ExtCall \"movie\", \"opening\"\n"
    "@50 = 2\n"
    "SMake 9, 800, 600, 0\n"
    "SFillR 9, 0, 0, 800, 600, 0xFF204060\n"
    "CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0\n"
    "CShow 0, 1\n"
    ":idle\n"
    "Wait 1\n"
    "Jump \"idle\"\n";

struct Rgb {
  int r, g, b;
};
// The movie's pictures are decoded from MPEG-1: within 12 in each lane.
::testing::AssertionResult Near(uint32_t pixel, Rgb want) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
            b = static_cast<int>(pixel & 0xFF);
  if (std::abs(r - want.r) <= 12 && std::abs(g - want.g) <= 12 && std::abs(b - want.b) <= 12)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "seen (" << r << ", " << g << ", " << b << "), expected about (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

// The movie as the build draws it, in its own 320 x 240 pixels at t
// seconds: a sky lighter downwards, a hill from y 190, and a sun of radius
// 36 rising 70 pixels a second from y 260 behind it.
Rgb Movie(int x, int y, double t) {
  if (y >= 190) return {40, 90, 50};
  const double dy = y - (260 - 70 * t);
  if ((x - 160) * (x - 160) + dy * dy < 36 * 36) return {255, 200, 80};
  return {30 + y / 2, 50 + y / 2, 120 + y / 2};
}
constexpr int kLeft = 240, kTop = 180;  // centred on the 800 x 600 screen

class SampleMovie : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeSamplePartGame(dir_, kStartScript)); }
  TempGameDir dir_;
};

TEST_F(SampleMovie, PlaysCentredToItsEndThenTheGameDrawsAgain) {
  GameSession game(dir_.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kMovieStep) == 1 && MoviePositionMs(0) >= 100; }, 400));
  const MovieSlot& slot = MovieSlotView(0);
  ASSERT_TRUE(slot.built);
  EXPECT_EQ(slot.running, 1);
  EXPECT_EQ(slot.sources[0].resolvedName, "Movie\\opening.MPG");
  const MovieWindow window = MovieWindowOf(0);
  EXPECT_EQ(window.x, kLeft);
  EXPECT_EQ(window.y, kTop);
  EXPECT_EQ(window.width, 320);
  EXPECT_EQ(window.height, 240);

  // An early picture: the sun still behind the hill. Around it the screen
  // stays black.
  for (auto [x, y] : {std::pair{160, 120}, {20, 20}, {300, 100}, {20, 225}, {300, 230}})
    EXPECT_TRUE(Near(game.ShownPixel(kLeft + x, kTop + y), Movie(x, y, 0.2))) << x << ", " << y;
  for (auto [x, y] : {std::pair{100, 100}, {kLeft - 1, 300}, {kLeft + 320, 300}, {400, kTop - 1}, {400, kTop + 240}})
    EXPECT_EQ(game.ShownPixel(x, y) & 0xFFFFFF, 0u) << x << ", " << y;

  // A late one: the sun above the hill, at the middle of the screen.
  ASSERT_TRUE(game.RunUntil([] { return MoviePositionMs(0) >= 1750; }, 200));
  EXPECT_EQ(GetRegister(kReturned), 1);
  for (auto [x, y] : {std::pair{160, 120}, {160, 150}, {20, 20}, {20, 225}})
    EXPECT_TRUE(Near(game.ShownPixel(kLeft + x, kTop + y), Movie(x, y, 1.9))) << x << ", " << y;

  // Its end closes it and the call returns; the game draws over it again.
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kReturned) == 2; }, 60));
  EXPECT_EQ(GetRegister(kMovieStep), 2);
  EXPECT_FALSE(MovieSlotView(0).built);
  ASSERT_TRUE(game.RunTicks(2));
  for (auto [x, y] : {std::pair{400, 300}, {100, 100}, {kLeft, kTop}})
    EXPECT_EQ(game.ShownPixel(x, y) & 0xFFFFFF, 0x204060u) << x << ", " << y;
}

TEST_F(SampleMovie, AClickEndsItAtOnce) {
  GameSession game(dir_.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kMovieStep) == 1 && MoviePositionMs(0) >= 300; }, 400));
  game.ClickMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kReturned) == 2; }, 5));
  EXPECT_FALSE(MovieSlotView(0).built);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(game.ShownPixel(400, 300) & 0xFFFFFF, 0x204060u);
}

}  // namespace
}  // namespace emaki::test
