// A choice, three pages, a window button and the backlog through the
// program's own start-up and wiring, with the mouse and keys as the
// platform reports them.
#include <gtest/gtest.h>

#include <optional>

#include "game_session.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/register_file.h"
#include "support/backlog_game.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

using namespace backlog_game;
// The backlog game's text surface, not the sample's.
using backlog_game::kTextHeight;
using backlog_game::kTextSurface;
using backlog_game::kTextWidth;

constexpr int kKeyUp = 200;  // button 2, a scroll-up key

// The rightmost column of the backlog's text surface that holds a white
// letter pixel, -1 for none: the replayed page's letters run from the left
// over the key colour the window erases to.
int RightmostInk(const GameSession& s) {
  for (int x = kTextWidth - 1; x >= 0; --x)
    for (int y = 0; y < kTextHeight; ++y)
      if (RgbBits(s.SurfacePixel(kTextSurface, x, y)) == 0xFFFFFF) return x;
  return -1;
}

// The first column and row with a white letter pixel.
void FirstInk(const GameSession& s, int* column, int* row) {
  *column = *row = -1;
  for (int y = 0; y < kTextHeight; ++y)
    for (int x = 0; x < kTextWidth; ++x)
      if (RgbBits(s.SurfacePixel(kTextSurface, x, y)) == 0xFFFFFF) {
        if (*column < 0 || x < *column) *column = x;
        if (*row < 0) *row = y;
      }
}

class BacklogGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteBacklogGame(game.path()));
    session.emplace(game.path());
    ASSERT_EQ(session->Start(), 0);
    // The start-up burst; the choice waits.
    session->RunTicks(80);
  }
  // The mouse to a place a few ticks before its click, as a player's hand.
  void ClickAt(int x, int y) {
    MoveMouse(x, y);
    session->RunTicks(3);
    session->ClickMouse(x, y);
    session->RunTicks(3);
  }
  void ChooseAndReachPageThree(int item) {
    ClickAt(kItemX + 100, kItemY + kItemStep * item + 20);
    ASSERT_EQ(GetRegister(kRegChoice), item);
    ClickAt(400, 100);
    ClickAt(400, 100);
    ASSERT_EQ(GetRegister(kRegPage), 3);
  }

  TempGameDir game;
  std::optional<GameSession> session;
};

TEST_F(BacklogGame, TheChosenItemSteersTheScript) {
  EXPECT_EQ(GetRegister(kRegPath), 0) << "the menu waits";
  // The item under the mouse lights (its lit picture shows).
  MoveMouse(kItemX + 100, kItemY + kItemStep + 20);
  session->RunTicks(3);
  EXPECT_EQ(RgbBits(session->ShownPixel(kItemX + 100, kItemY + kItemStep + 20)), kItemRight);
  EXPECT_EQ(RgbBits(session->ShownPixel(kItemX + 100, kItemY + 20)), kBackground);
  session->ClickMouse(kItemX + 100, kItemY + kItemStep + 20);
  session->RunTicks(2);
  EXPECT_EQ(GetRegister(kRegChoice), 1);
  EXPECT_EQ(GetRegister(kRegPath), 200);
  EXPECT_EQ(GetRegister(kRegPage), 1);
}

TEST_F(BacklogGame, TheLeftItemTakesTheOtherPath) {
  ClickAt(kItemX + 100, kItemY + 20);
  EXPECT_EQ(GetRegister(kRegChoice), 0);
  EXPECT_EQ(GetRegister(kRegPath), 100);
}

TEST_F(BacklogGame, TheWindowButtonOpensTheBacklogWhichScrollsBackTwoPages) {
  ChooseAndReachPageThree(1);
  // Hovered, the button shows its lit cell.
  MoveMouse(kButtonX + 30, kButtonY + 15);
  session->RunTicks(3);
  EXPECT_EQ(RgbBits(session->ShownPixel(kButtonX + 30, kButtonY + 15)), kButtonHovered);
  session->ClickMouse(kButtonX + 30, kButtonY + 15);
  session->RunTicks(3);
  ASSERT_EQ(GetRegister(kRegOpened), 1);
  EXPECT_EQ(GetRegister(kRegPage), 3) << "the click was the button's, not the page's";
  EXPECT_EQ(GetRegister(kRegShownEntry), 2) << "it opens at the newest page";
  EXPECT_EQ(RgbBits(session->ShownPixel(kPanelX + 10, kPanelY + 200)), kPanel);
  const int pageThree = RightmostInk(*session) - kReplayOffsetX + 1;

  session->PressKey(kKeyUp);
  session->RunTicks(2);
  EXPECT_EQ(GetRegister(kRegShownEntry), 1);
  const int pageTwo = RightmostInk(*session) - kReplayOffsetX + 1;
  session->PressKey(kKeyUp);
  session->RunTicks(2);
  EXPECT_EQ(GetRegister(kRegShownEntry), 0);
  const int pageOne = RightmostInk(*session) - kReplayOffsetX + 1;
  // The backlog's text offset reached the replayed page through its start.
  int column = 0, row = 0;
  FirstInk(*session, &column, &row);
  EXPECT_GE(column, kReplayOffsetX);
  EXPECT_LT(column, kReplayOffsetX + 6);
  EXPECT_GE(row, kReplayOffsetY);
  // The widths of 10, 20 and 1 letters from the offset on.
  EXPECT_GT(pageOne, 0);
  EXPECT_GT(pageThree, pageOne * 5);
  EXPECT_GT(pageTwo, pageThree + pageThree / 2);
  // What the surface holds is on the screen, in the text window.
  bool shown = false;
  for (int x = kReplayOffsetX; x < kReplayOffsetX + pageOne && !shown; ++x)
    for (int y = 0; y < kTextHeight && !shown; ++y)
      shown = RgbBits(session->ShownPixel(kTextX + x, kTextY + y)) == 0xFFFFFF;
  EXPECT_TRUE(shown) << "the first page's letter in white on the screen";
  // The thumb sits on the first of the three entries.
  EXPECT_EQ(RgbBits(session->ShownPixel(kTrackX + 10, kTrackY + 50)), kThumb);
  EXPECT_NE(RgbBits(session->ShownPixel(kTrackX + 10, kTrackY + 250)), kThumb);

  // The cancel button closes it; the page is still the third.
  RightClick(*session, 400, 300);
  session->RunTicks(2);
  EXPECT_EQ(GetRegister(kRegOpen), 0);
  EXPECT_EQ(RgbBits(session->ShownPixel(kPanelX + 10, kPanelY + 200)), kBackground);
  EXPECT_EQ(GetRegister(kRegPage), 3);
  // The page keys work again.
  ClickAt(400, 100);
  EXPECT_EQ(GetRegister(kRegPage), 4);
}

}  // namespace
}  // namespace emaki::test
