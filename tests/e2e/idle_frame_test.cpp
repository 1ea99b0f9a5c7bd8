// A page on which nothing changes is not composed again frame after frame,
// and each kind of change still shows on the next frame: an object moved, a
// surface written and the screen redrawn, an object moved by the script at every
// tick, a redraw of the whole page (the display lost and back).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/display.h"
#include "game_session.h"
#include "scene/compose_frame.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr uint32_t kBackdrop = 0xFF203040;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

// Register 100 asks the script for a change; 99 says the page stands.
const char* const kGame =
    ":start\n"
    "SMake 9, 800, 600, 0\n"
    "SFillR 9, 0, 0, 800, 600, 0xFF203040\n"
    "CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0\n"
    "CShow 0, 1\n"
    "SMake 10, 50, 50, 0\n"
    "SFillR 10, 0, 0, 50, 50, 0xFFFF0000\n"
    "CMake 1, 10, 0, 0, 50, 50, 100, 100, 0, 10\n"
    "CShow 1, 1\n"
    "@99 = 1\n"
    ":idle\n"
    "Wait 1\n"
    "If @100 == 1, \"move\"\n"
    "If @100 == 2, \"write\"\n"
    "If @100 == 3, \"walk\"\n"
    "Jump \"idle\"\n"
    ":move\n"
    "@100 = 0\n"
    "CPos 1, 300, 300\n"
    "Jump \"idle\"\n"
    ":write\n"
    "@100 = 0\n"
    "SFillR 10, 0, 0, 50, 50, 0xFF00FF00\n"
    "RedrawAll\n"
    "Jump \"idle\"\n"
    ":walk\n"
    "@101 = @101 + 1\n"
    "CPos 1, 300 + @101, 300\n"
    "Wait 1\n"
    "If @101 < 20, \"walk\"\n"
    "@100 = 0\n"
    "Jump \"idle\"\n";

class IdleFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Write("Script/_system.qbs", kGame));
    game_ = std::make_unique<GameSession>(dir_.path());
    ASSERT_EQ(game_->Start(), 0);
    ASSERT_TRUE(game_->RunUntil([] { return GetRegister(99) == 1; }, 200));
    ASSERT_TRUE(game_->RunTicks(4));
    ASSERT_EQ(game_->ShownPixel(110, 110), kRed);
  }
  // Asks the script for a change and runs until it has been made.
  void Ask(int change) {
    SetRegister(100, change);
    ASSERT_TRUE(game_->RunUntil([] { return GetRegister(100) == 0; }, 100));
  }

  TempGameDir dir_;
  std::unique_ptr<GameSession> game_;
};

TEST_F(IdleFrame, APageThatStandsStillIsNotComposedAgain) {
  const int passes = DrawListPasses();
  ASSERT_TRUE(game_->RunTicks(30));
  EXPECT_EQ(DrawListPasses(), passes);
  EXPECT_EQ(game_->ShownPixel(110, 110), kRed);
  EXPECT_EQ(game_->ShownPixel(10, 10), kBackdrop);
}

TEST_F(IdleFrame, AMovedObjectShowsOnTheNextFrame) {
  ASSERT_TRUE(game_->RunTicks(10));
  Ask(1);
  ASSERT_TRUE(game_->RunTicks(1));
  EXPECT_EQ(game_->ShownPixel(310, 310), kRed);
  EXPECT_EQ(game_->ShownPixel(110, 110), kBackdrop);
  // And stands still again.
  const int passes = DrawListPasses();
  ASSERT_TRUE(game_->RunTicks(10));
  EXPECT_EQ(DrawListPasses(), passes);
}

TEST_F(IdleFrame, AWrittenSurfaceShowsOnTheNextFrame) {
  ASSERT_TRUE(game_->RunTicks(10));
  Ask(2);
  ASSERT_TRUE(game_->RunTicks(1));
  EXPECT_EQ(game_->ShownPixel(110, 110), kGreen);
}

TEST_F(IdleFrame, AnObjectMovedAtEveryTickShowsAtEveryFrame) {
  ASSERT_TRUE(game_->RunTicks(10));
  SetRegister(100, 3);
  int seen = 0;
  for (int frame = 0; frame < 40 && GetRegister(100) != 0; ++frame) {
    ASSERT_TRUE(game_->RunTicks(1));
    const int x = 300 + GetRegister(101);
    // Its left edge is where the script has just put it.
    if (game_->ShownPixel(x, 310) == kRed && game_->ShownPixel(x - 1, 310) == kBackdrop) ++seen;
  }
  EXPECT_GE(seen, 19);
}

TEST_F(IdleFrame, ARedrawOfTheWholePageIsComposed) {
  ASSERT_TRUE(game_->RunTicks(10));
  const int passes = DrawListPasses();
  // The display lost and made again redraws the page.
  DisplayLost() = 1;
  ASSERT_TRUE(game_->RunTicks(2));
  EXPECT_GT(DrawListPasses(), passes);
  EXPECT_EQ(game_->ShownPixel(110, 110), kRed);
  EXPECT_EQ(game_->ShownPixel(10, 10), kBackdrop);
}

}  // namespace
}  // namespace emaki::test
