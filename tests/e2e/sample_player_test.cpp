// What the sample keeps for its player, played headless through the
// program's own start-up: the pages read stay read in the next run, each
// page of the backlog shows its own words only, and the name field shows a
// blinking caret where the next letter goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "files/file_access.h"
#include "game_session.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr std::pair<int, int> kTitleStart{400, 415};
constexpr int kStepNaming = 7;
constexpr int kStepRoom = 3;
constexpr int kStepChoice = 4;
constexpr int kStepSecondPage = 6;
constexpr int kBacklogOpened = 901;  // counts the openings
constexpr int kBacklogShown = 181;   // the history position shown
constexpr int kReplaySurface = 23;

bool ReachNaming(GameSession& game) {
  if (!game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600) || !game.RunTicks(1)) return false;
  game.ClickMouse(kTitleStart.first, kTitleStart.second);
  return game.RunUntil([] { return Step() == kStepNaming; }, 200) && game.RunTicks(2);
}

// The first page typed and waiting.
bool ReachFirstPageWait(GameSession& game) {
  if (!ReachNaming(game)) return false;
  game.PressKey(kKeyReturn);
  return game.RunUntil([] { return Step() == kStepRoom; }, 100) &&
         game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400);
}

// From the first page's wait: the page turned, the second answer taken, and
// the second page typed and waiting.
bool ReachSecondPageWait(GameSession& game) {
  MoveMouse(400, 500);
  if (!game.RunTicks(2)) return false;
  game.ClickMouse(400, 500);
  if (!game.RunUntil([] { return Step() == kStepChoice; }, 20)) return false;
  if (!game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 400)) return false;
  MoveMouse(200, 500);
  if (!game.RunTicks(2)) return false;
  game.ClickMouse(200, 500);
  return game.RunUntil([] { return Step() == kStepSecondPage; }, 20) &&
         game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400);
}

// Two runs on one folder: the first page read in the first is read in the
// second, so the global save was written.
TEST(SamplePlayer, PagesReadStayReadInTheNextRun) {
  TempGameDir kept;
  {
    GameSession first(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(first.Start(), 0);
    ASSERT_TRUE(ReachFirstPageWait(first));
    EXPECT_EQ(MessagePage().pageReadState, 0) << "unread in the first run";
    ASSERT_TRUE(first.RunTicks(2));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(first.path()) / "KZ7V_gbl.dat"))
        << "the global save was never written";
    // The global save is written off the frame: what was queued is on disk
    // before the folder is copied.
    ASSERT_TRUE(FlushGameFileWrites());
    std::filesystem::copy(first.path(), kept.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove(kept / "instance.lock");
  GameSession second(kept.path());
  ASSERT_EQ(second.Start(), 0);
  ASSERT_TRUE(ReachFirstPageWait(second));
  EXPECT_EQ(MessagePage().pageReadState, 1) << "read in the second run";
}

std::vector<uint32_t> ReplayPixels(const GameSession& game) {
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(kTextWidth) * kTextHeight);
  for (int y = 0; y < kTextHeight; ++y)
    for (int x = 0; x < kTextWidth; ++x) pixels.push_back(game.SurfacePixel(kReplaySurface, x, y));
  return pixels;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

bool ClickAt(GameSession& game, int x, int y) {
  MoveMouse(x, y);
  if (!game.RunTicks(3)) return false;
  game.ClickMouse(x, y);
  return game.RunTicks(3);
}

// The backlog opened on the first page shows it alone; opened on the second
// and scrolled up it shows the first page exactly so again, not typed over
// the second; scrolled down, the second exactly as before.
TEST(SamplePlayer, EachBacklogPageShowsOnlyItsOwnWords) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ReachFirstPageWait(game));
  ASSERT_TRUE(ClickAt(game, 730, 570));
  ASSERT_EQ(GetRegister(kBacklogOpened), 1);
  const std::vector<uint32_t> firstAlone = ReplayPixels(game);
  ASSERT_GT(Ink(game, kReplaySurface, 0, 0, kTextWidth, kTextHeight), 0);
  ASSERT_TRUE(RightClick(game, 400, 300, 3));

  ASSERT_TRUE(ReachSecondPageWait(game));
  ASSERT_TRUE(ClickAt(game, 730, 570));
  ASSERT_EQ(GetRegister(kBacklogOpened), 2);
  ASSERT_EQ(GetRegister(kBacklogShown), 1);
  const std::vector<uint32_t> second = ReplayPixels(game);
  EXPECT_GT(Differing(second, firstAlone), 100);

  ASSERT_TRUE(ClickAt(game, 760, 114));  // up
  ASSERT_EQ(GetRegister(kBacklogShown), 0);
  EXPECT_EQ(Differing(ReplayPixels(game), firstAlone), 0) << "the first page over what was shown before";
  ASSERT_TRUE(ClickAt(game, 760, 346));  // down
  ASSERT_EQ(GetRegister(kBacklogShown), 1);
  EXPECT_EQ(Differing(ReplayPixels(game), second), 0) << "the second page over the first";
}

// The field at (160, 346): a white caret 2 pixels wide over its 24-pixel
// line where the next letter goes, 12 pixels a letter typed; it blinks.
TEST(SamplePlayer, TheNameFieldShowsABlinkingCaret) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ReachNaming(game));
  constexpr Rgb kCaret{255, 255, 255};
  const auto caretSeen = [&](int x) {
    return ToRgb(game.ShownPixel(x, 350)) == kCaret && ToRgb(game.ShownPixel(x + 1, 365)) == kCaret;
  };
  // The number of the 80 ticks the caret is seen at x.
  const auto ticksSeen = [&](int x) {
    int seen = 0;
    for (int t = 0; t < 80; ++t) {
      if (!game.RunTicks(1)) break;
      seen += caretSeen(x);
    }
    return seen;
  };
  const int empty = ticksSeen(160);
  EXPECT_GT(empty, 20) << "the caret at the empty field's start";
  EXPECT_LT(empty, 60) << "and blinking";
  for (const auto& [code, text] : {std::pair{31, "S"}, {24, "o"}, {19, "r"}, {30, "a"}}) {
    platform::InputEvent e;
    e.kind = platform::InputEventKind::kKeyDown;
    e.code = code;
    platform::PushInputEvent(e);
    e.kind = platform::InputEventKind::kTextInput;
    e.text = text;
    platform::PushInputEvent(e);
    ASSERT_TRUE(game.RunTicks(2));
    e.kind = platform::InputEventKind::kKeyUp;
    e.text.clear();
    platform::PushInputEvent(e);
    ASSERT_TRUE(game.RunTicks(1));
  }
  const int typed = ticksSeen(160 + 4 * 12);
  EXPECT_GT(typed, 20) << "the caret after the four letters";
  EXPECT_LT(typed, 60) << "and blinking";
}

}  // namespace
}  // namespace emaki::test
