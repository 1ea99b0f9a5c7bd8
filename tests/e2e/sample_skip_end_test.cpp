// The bundled sample's skip, ended the ways a player ends it: an end key
// held at the choice that skip ran to, and the window's skip button.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "game_session.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kKeyE = 18, kKeyD = 32;
constexpr uint32_t kSkip = 0x400, kSkipping = 0x800, kEndSkip = 0x1000, kAuto = 0x4000000;
// The row's buttons (60 x 24 at y 558) and the choice's first answer.
constexpr int kAutoX = 444, kSkipX = 508, kRowY = 558;
constexpr int kAnswerX = 200, kAnswerY = 500;

// From the start: the title's start item, the default name, and the first
// page's wait, the pointer in the middle of the room.
bool ReachFirstPageWait(GameSession& game) {
  if (!game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600) || !game.RunTicks(1)) return false;
  game.ClickMouse(400, 415);
  if (!game.RunUntil([] { return Step() == 7; }, 200) || !game.RunTicks(2)) return false;
  game.PressKey(kKeyReturn);
  if (!game.RunUntil([] { return Step() == 3; }, 100)) return false;
  MoveMouse(400, 300);
  return game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400);
}

bool SecondPageWaits(GameSession& game) {
  return game.RunUntil([] { return Step() == 6 && MessageWindowTable()[0].waitStarted == 1; }, 600);
}

// E on the first page: skip runs to the choice and stays on there. Return
// or the left button held on the first answer ends it and answers: the
// second page waits for the player.
TEST(SampleSkip, HoldingReturnOrTheMouseOnAnAnswerEndsSkip) {
  for (const bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "the left button" : "Return");
    GameSession game(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ReachFirstPageWait(game));
    game.PressKey(kKeyE);
    ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 60)) << "skip passes the first page";
    ASSERT_TRUE(game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 60)) << "the choice's lines";
    ASSERT_TRUE(game.RunTicks(10));
    EXPECT_EQ(ScriptRun().runModeFlags & kSkip, kSkip) << "skip waits on at the choice";
    MoveMouse(kAnswerX, kAnswerY);
    ASSERT_TRUE(game.RunTicks(2));
    if (mouse) {
      PushMouse(platform::InputEventKind::kMouseButtonDown, kAnswerX, kAnswerY);
    } else {
      platform::InputEvent down;
      down.kind = platform::InputEventKind::kKeyDown;
      down.code = kKeyReturn;
      platform::PushInputEvent(down);
    }
    ASSERT_TRUE(game.RunTicks(10));
    if (mouse) {
      PushMouse(platform::InputEventKind::kMouseButtonUp, kAnswerX, kAnswerY);
    } else {
      platform::InputEvent up;
      up.kind = platform::InputEventKind::kKeyUp;
      up.code = kKeyReturn;
      platform::PushInputEvent(up);
    }
    ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 20)) << "the first answer was not taken";
    MoveMouse(400, 300);
    EXPECT_TRUE(SecondPageWaits(game)) << "skip passed the second page (step " << Step() << ")";
    EXPECT_EQ(ScriptRun().runModeFlags & (kSkip | kSkipping | kEndSkip), 0u);
    ASSERT_TRUE(game.RunTicks(60));
    EXPECT_EQ(Step(), 6) << "the second page waits for the player";
  }
}

// The skip button ends skip at the choice with no end of skip left
// pending; the answer, then the auto button: auto turns the second page
// by itself.
TEST(SampleSkip, TheSkipButtonEndsSkipAndTheAutoButtonStillCounts) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ReachFirstPageWait(game));
  game.ClickMouse(kSkipX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunTicks(2));
  ASSERT_EQ(ScriptRun().runModeFlags & kSkip, kSkip);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 60)) << "skip passes the first page";
  ASSERT_TRUE(game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 60)) << "the choice's lines";
  MoveMouse(400, 300);
  ASSERT_TRUE(game.RunTicks(3));
  game.ClickMouse(kSkipX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ScriptRun().runModeFlags & (kSkip | kSkipping | kEndSkip), 0u) << "an end of skip is left pending";
  MoveMouse(kAnswerX, kAnswerY);
  ASSERT_TRUE(game.RunTicks(2));
  game.ClickMouse(kAnswerX, kAnswerY);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  game.ClickMouse(kAutoX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ScriptRun().runModeFlags & kAuto, kAuto) << "the auto button's click was lost";
  MoveMouse(400, 300);
  EXPECT_TRUE(game.RunUntil([] { return Step() == 5; }, 1200)) << "auto turns the second page";
}

// A mode button clicked while the other mode runs ends that mode as it
// turns its own on, as the keys do: the auto button while skip runs (at
// the choice skip ran to), the skip button while auto runs. One mode runs,
// and only its button shows on (register 97: 0x08 skip, 0x10 auto).
TEST(SampleSkip, AModeButtonClickedWhileTheOtherModeRunsEndsIt) {
  const struct {
    const char* what;
    int startKey;
    uint32_t running;
    int buttonX;
    uint32_t after;
    int32_t shownOn;
  } cases[] = {
      {"the auto button while skip runs", kKeyE, kSkip, kAutoX, kAuto, 0x10},
      {"the skip button while auto runs", kKeyD, kAuto, kSkipX, kSkip, 0x08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameSession game(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ReachFirstPageWait(game));
    game.PressKey(c.startKey);
    if (c.running == kSkip) {
      ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 60)) << "skip passes the first page";
      ASSERT_TRUE(game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 60)) << "the choice's lines";
    } else {
      ASSERT_TRUE(game.RunTicks(3));
    }
    ASSERT_EQ(ScriptRun().runModeFlags & (kSkip | kAuto), c.running);
    MoveMouse(c.buttonX + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(3));
    game.ClickMouse(c.buttonX + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(2));
    EXPECT_EQ(ScriptRun().runModeFlags & (kSkip | kEndSkip | kAuto | 0x10000000), c.after)
        << "run-mode word 0x" << std::hex << ScriptRun().runModeFlags;
    EXPECT_EQ(GetRegister(97), c.shownOn) << "the buttons shown on";
  }
}

// While auto runs, a click on another of the row's buttons does that
// button's work: the page wait and the row leave a click on a button alone.
TEST(SampleSkip, WhileAutoRunsARowButtonStillDoesItsWork) {
  const struct {
    const char* button;
    int x;
    std::function<bool()> done;
  } cases[] = {
      {"save", 572, [] { return GetRegister(950) == 0 && GetRegister(951) == 1; }},
      {"backlog", 700, [] { return GetRegister(901) == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    GameSession game(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ReachFirstPageWait(game));
    // A touch: the page wait's auto would end on a button held longer.
    MoveMouse(kAutoX + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(2));
    PushMouse(platform::InputEventKind::kMouseButtonDown, kAutoX + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(1));
    PushMouse(platform::InputEventKind::kMouseButtonUp, kAutoX + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(2));
    ASSERT_EQ(ScriptRun().runModeFlags & kAuto, kAuto);
    MoveMouse(c.x + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(2));
    game.ClickMouse(c.x + 10, kRowY + 10);
    EXPECT_TRUE(game.RunUntil(c.done, 30)) << "the click was swallowed";
    EXPECT_EQ(Step(), 3);
  }
}

// A load taken while an end of skip is pending: the first page saved into
// slot 3, E to the choice, Return held there (off the answers) asks to end
// skip, and slot 3 loaded from the row. The loaded page waits with skip
// off and nothing pending, and one press turns it.
TEST(SampleSkip, ALoadTakenWhileAnEndOfSkipIsPendingLeavesNothingPending) {
  constexpr int kScreenStep = 951;  // 1 shown, 2 saved, 4 closed
  constexpr int kSaveX = 572, kLoadX = 636, kSlot3Y = 92 + 106 * 2 + 50;
  const auto screenStep = [](int step) { return [step] { return GetRegister(kScreenStep) == step; }; };
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ReachFirstPageWait(game));
  MoveMouse(kSaveX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunTicks(3));
  game.ClickMouse(kSaveX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunUntil(screenStep(1), 20));
  game.ClickMouse(400, kSlot3Y);
  ASSERT_TRUE(game.RunUntil(screenStep(2), 10));
  ASSERT_TRUE(RightClick(game, 400, 300));
  ASSERT_TRUE(game.RunUntil(screenStep(4), 10));
  MoveMouse(400, 300);
  ASSERT_TRUE(game.RunTicks(3));

  game.PressKey(kKeyE);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 60)) << "skip passes the first page";
  ASSERT_TRUE(game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 60));
  platform::InputEvent key;
  key.kind = platform::InputEventKind::kKeyDown;
  key.code = kKeyReturn;
  platform::PushInputEvent(key);
  ASSERT_TRUE(game.RunTicks(5));
  key.kind = platform::InputEventKind::kKeyUp;
  platform::PushInputEvent(key);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ScriptRun().runModeFlags & (kSkip | kEndSkip), kSkip | kEndSkip) << "Return asked to end skip";

  MoveMouse(kLoadX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunTicks(3));
  game.ClickMouse(kLoadX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunUntil(screenStep(1), 20));
  ASSERT_TRUE(game.RunTicks(2));
  game.ClickMouse(400, kSlot3Y);
  MoveMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 3 && MessageWindowTable()[0].waitStarted == 1; }, 600));
  EXPECT_EQ(ScriptRun().runModeFlags & (kSkip | kSkipping | kEndSkip | kAuto | 0x10000000), 0u);
  ASSERT_TRUE(game.RunTicks(30));
  EXPECT_EQ(Step(), 3) << "the loaded page waits";
  game.PressKey(kKeyReturn);
  EXPECT_TRUE(game.RunUntil([] { return Step() == 4; }, 10)) << "a press turns the loaded page";
}

// A player rests the pointer on the auto button, then clicks: the button
// held for a tick or for a slow click turns auto on and leaves it on, and
// the same click again turns it off. A click on the page still ends auto.
TEST(SampleSkip, TheAutoButtonClickedAfterHoveringTurnsAutoOnAndOff) {
  auto click = [](GameSession& game, int x, int y, int heldTicks) {
    MoveMouse(x, y);
    if (!game.RunTicks(5)) return false;
    platform::InputEvent event;
    event.kind = platform::InputEventKind::kMouseButtonDown;
    event.x = x;
    event.y = y;
    event.code = 0;
    platform::PushInputEvent(event);
    if (!game.RunTicks(heldTicks)) return false;
    event.kind = platform::InputEventKind::kMouseButtonUp;
    platform::PushInputEvent(event);
    return game.RunTicks(3);
  };
  for (const int heldTicks : {1, 3, 6}) {
    SCOPED_TRACE(heldTicks);
    GameSession game(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ReachFirstPageWait(game));
    ASSERT_TRUE(click(game, kAutoX + 10, kRowY + 10, heldTicks));
    EXPECT_EQ(ScriptRun().runModeFlags & kAuto, kAuto) << "auto on, and left on";
    ASSERT_TRUE(click(game, kAutoX + 10, kRowY + 10, heldTicks));
    EXPECT_EQ(ScriptRun().runModeFlags & kAuto, 0u) << "auto off again";
    ASSERT_TRUE(click(game, kAutoX + 10, kRowY + 10, heldTicks));
    ASSERT_EQ(ScriptRun().runModeFlags & kAuto, kAuto);
    ASSERT_TRUE(click(game, 400, 300, heldTicks));
    EXPECT_EQ(ScriptRun().runModeFlags & kAuto, 0u) << "a click on the page ends auto";
    EXPECT_EQ(Step(), 3) << "and turns no page";
  }
}

}  // namespace
}  // namespace emaki::test
