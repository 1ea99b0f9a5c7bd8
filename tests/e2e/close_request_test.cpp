// The close and the game's quit menu through the program's own start-up: a
// close that interrupts a script running without waiting opens the quit
// menu, which answers the player at once, modal or not; the interrupted
// script goes on only once the player said no, and a later close asks again.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "game_session.h"
#include "platform/clock.h"
#include "platform/input_events.h"
#include "platform/quit_signal.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "shell/message_loop.h"
#include "shell/window_proc.h"
#include "support/popup_game.h"
#include "support/temp_game_dir.h"
#include "ui/popup_menus.h"

namespace emaki::test {
namespace {

namespace pg = popup_game;

constexpr int kKeyReturn = 28;
// The game's own registers: 105 starts the long count, 106 is the count,
// 107 says it is done.
constexpr int kStartCount = 105;
constexpr int kCountDone = 107;
// 105 also starts the loop that never ends in the endless variant; 108 is
// what it counts.
constexpr int kSpinCount = 108;

// The popup game, its quit menu modal or not, that counts to 200000 without
// a wait (some 400000 statements, many of the interpreter's end checks) when
// register 105 asks.
// With `cancelCloses` a cancel closes the quit menu, as the guide's does.
bool WriteGame(const TempGameDir& game, bool modalQuitMenu, bool endless = false, bool cancelCloses = false) {
  if (!pg::Write(game.path())) return false;
  std::ifstream in(game / "Script/_system.qbs", std::ios::binary);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Menu 1, the quit menu, is written first.
  if (!modalQuitMenu) script.replace(script.find("0x82000000"), 10, "0x80000000");
  const std::string quitItems = "2, 0, 0, 0, 0, 0x1FF";
  if (cancelCloses) script.replace(script.find(quitItems), quitItems.size(), "2, 0, 0, 0x100, 0, 0x1FF");
  const std::string idle = ":idle\nWait 1\n";
  const size_t at = script.find(idle);
  if (at == std::string::npos) return false;
  if (endless) {
    script.insert(at + idle.size(), "If @105 \"spin\"\n");
    script += ":spin\n@105 = 0\n:a\n@108 = @108 + 1\nJump \"a\"\n";
  } else {
    script.insert(at + idle.size(), "If @105 \"count\"\n");
    script += ":count\n@105 = 0\n:counting\n@106 = @106 + 1\nIf @106 < 200000, \"counting\"\n@107 = 1\nJump \"idle\"\n";
  }
  return game.Write("Script/_system.qbs", script);
}

// A tick that never ends would hold the test for good: each time a generous
// while passes, the guard sends SIGTERM, which the loop hears, and counts it.
class HungTickGuard {
 public:
  HungTickGuard()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          while (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return stopped_; })) {
            ++fired_;
            std::raise(SIGTERM);
          }
        }) {}
  ~HungTickGuard() { Stop(); }
  // How often it had to send the signal.
  int Stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    done_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool stopped_ = false;
  int fired_ = 0;
  std::thread thread_;
};

TEST(CloseRequest, TheQuitMenuOverAScriptRunningWithoutWaitingAnswersAtOnce) {
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "modal quit menu" : "quit menu not modal");
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, modal));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(2); }, 200));
    const pg::Place first = pg::ItemCentre(pg::kTitleMenu, 0);
    session.ClickMouse(first.x, first.y);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));

    // SIGTERM while the count runs: the turn that starts it handles a
    // posted message rather than taking events, so the signal is still
    // waiting when the interpreter checks.
    platform::InstallQuitSignals();
    SetRegister(kStartCount, 1);
    PostWindowMessage({WindowMessage::kPaint});
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    session.RunTicks(2);
    EXPECT_EQ(GetRegister(kCountDone), 0) << "the count ran on while the quit menu asked";

    // No, with a click: the menu goes at once and the count goes on.
    const pg::Place no = pg::ItemCentre(pg::kQuitMenu, 1);
    session.ClickMouse(no.x, no.y);
    EXPECT_TRUE(session.RunUntil([] { return !MenuOpen(1); }, 10)) << "the quit menu did not answer the click";
    EXPECT_TRUE(session.RunUntil([] { return GetRegister(kCountDone) == 1; }, 10));
    EXPECT_FALSE(session.ended());

    // A later close asks again; Return on Yes ends the game.
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    const pg::Place yes = pg::ItemCentre(pg::kQuitMenu, 0);
    MoveMouse(yes.x, yes.y);
    session.RunTicks(2);
    session.PressKey(kKeyReturn);
    session.RunTicks(10);
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exitStatus(), 0x20);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
}

// The same over a loop that never ends and never waits: the quit menu, asked
// by SIGTERM or by the close box, answers a click and Return at once (the
// frame of the answer shows the menu gone), no goes back into the loop
// where it stood, and yes ends the game in the next tick. Past an answer
// the loop holds the tick for good, so each step hands it the next end
// before the tick after the answer runs. A click or key decides as it is
// let go, in the last tick the session runs for it; the menu carries the
// answer out in the first tick of the next frame, and that frame shows it.
TEST(CloseRequest, TheQuitMenuOverALoopThatNeverWaitsAnswersAtOnce) {
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "modal quit menu" : "quit menu not modal");
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, modal, true));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(2); }, 200));
    const pg::Place first = pg::ItemCentre(pg::kTitleMenu, 0);
    session.ClickMouse(first.x, first.y);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
    platform::InstallQuitSignals();
    HungTickGuard guard;
    const uint32_t backdrop = pg::kBackdrop.Packed();
    const auto menuShown = [&] {
      return (session.ShownPixel(pg::kQuitMenu.x, pg::kQuitMenu.y) & 0xFFFFFF) != backdrop;
    };
    // The next frame comes late, so that it runs several ticks, as a busy
    // machine's do: the answer is carried out in the first of them.
    const auto lateFrame = [&] {
      platform::AdvanceManualClock(64);
      session.RunTicks(1);
    };
    // SIGTERM waiting as the next tick runs: that turn handles a posted
    // message rather than taking events, so the interpreter hears it.
    const auto signalDuringTheLoop = [] {
      PostWindowMessage({WindowMessage::kPaint});
      return std::raise(SIGTERM) == 0;
    };

    SetRegister(kStartCount, 1);
    ASSERT_TRUE(signalDuringTheLoop());
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    const int32_t asked = GetRegister(kSpinCount);
    EXPECT_GT(asked, 0) << "the loop never ran";
    session.RunTicks(2);
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(GetRegister(kSpinCount), asked) << "the loop ran on while the quit menu asked";

    // No, clicked: the frame of the answer shows the menu gone.
    const pg::Place no = pg::ItemCentre(pg::kQuitMenu, 1);
    session.ClickMouse(no.x, no.y);
    lateFrame();
    EXPECT_FALSE(MenuOpen(1)) << "the quit menu did not answer the click";
    EXPECT_FALSE(menuShown()) << "the answered menu is still on the screen";

    // The loop went on where it stood, and the next end asks again.
    ASSERT_TRUE(signalDuringTheLoop());
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    const int32_t askedAgain = GetRegister(kSpinCount);
    EXPECT_GT(askedAgain, asked) << "the loop did not go on after no";
    session.RunTicks(2);
    EXPECT_EQ(GetRegister(kSpinCount), askedAgain);

    // No again, with Return on it.
    MoveMouse(no.x, no.y);
    session.RunTicks(2);
    session.PressKey(kKeyReturn);
    lateFrame();
    EXPECT_FALSE(MenuOpen(1)) << "the quit menu did not answer Return";
    EXPECT_FALSE(menuShown());

    // The close box asks too, and yes ends the game in the next tick.
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    session.RunTicks(2);
    const pg::Place yes = pg::ItemCentre(pg::kQuitMenu, 0);
    session.ClickMouse(yes.x, yes.y);
    EXPECT_TRUE(session.RunUntil([&] { return session.ended(); }, 10)) << "yes did not end the game";
    EXPECT_EQ(session.exitStatus(), 0x20);
    EXPECT_EQ(guard.Stop(), 0) << "a tick never ended: the game hung after an answer";
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
}

// A second close while the quit menu asks over the endless loop ends the
// game, modal or not, as it does over a game that waits.
TEST(CloseRequest, ASecondCloseOverALoopThatNeverWaitsEndsTheGame) {
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "modal quit menu" : "quit menu not modal");
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, modal, true));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(2); }, 200));
    const pg::Place first = pg::ItemCentre(pg::kTitleMenu, 0);
    session.ClickMouse(first.x, first.y);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
    platform::InstallQuitSignals();
    HungTickGuard guard;
    SetRegister(kStartCount, 1);
    PostWindowMessage({WindowMessage::kPaint});
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    EXPECT_TRUE(session.RunUntil([&] { return session.ended(); }, 10)) << "the second close did not end the game";
    EXPECT_EQ(session.exitStatus(), 0x20);
    EXPECT_EQ(guard.Stop(), 0) << "a tick never ended";
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
}

// A cancel (X or the right button) pressed just before the end is asked,
// while a loop that never waits holds the tick: it waits unsampled with the
// end and is taken in the tick the quit menu opens. It came before the
// question and answers none (the quit menu here closes on a cancel): the menu stays, and a second SIGTERM ends the
// game.
TEST(CloseRequest, ACancelPressedJustBeforeTheCloseLeavesTheQuestionOpen) {
  constexpr int kKeyX = 45;
  const struct {
    const char* what;
    bool modal;
    bool rightButton;
  } cases[] = {
      {"X, modal quit menu", true, false},
      {"the right button, modal quit menu", true, true},
      {"X, quit menu not modal", false, false},
      {"the right button, quit menu not modal", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, c.modal, true, true));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(2); }, 200));
    const pg::Place first = pg::ItemCentre(pg::kTitleMenu, 0);
    session.ClickMouse(first.x, first.y);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
    platform::InstallQuitSignals();
    HungTickGuard guard;

    // One turn with a frame due: its tick enters the loop, which hears the
    // signal and yields; the signal is still to be taken by the next pump.
    SetRegister(kStartCount, 1);
    platform::AdvanceManualClock(32);
    PostWindowMessage({WindowMessage::kPaint});
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(RunLoopTurn());
    ASSERT_TRUE(ScriptRun().yieldedForQuit) << "the loop did not hold the tick";
    ASSERT_TRUE(platform::QuitSignalled());
    ASSERT_FALSE(MenuOpen(1));
    // The cancel, pressed and let go while the loop ran: the pump that
    // takes the signal finds it queued before the end.
    if (c.rightButton) {
      PushMouse(platform::InputEventKind::kMouseButtonDown, 600, 500, 1);
      PushMouse(platform::InputEventKind::kMouseButtonUp, 600, 500, 1);
    } else {
      platform::InputEvent key;
      key.kind = platform::InputEventKind::kKeyDown;
      key.code = kKeyX;
      platform::PushInputEvent(key);
      key.kind = platform::InputEventKind::kKeyUp;
      platform::PushInputEvent(key);
    }
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20)) << "the end asked nothing";
    const int32_t asked = GetRegister(kSpinCount);
    // Answered, the menu would go and the loop hold the tick until the
    // guard's signal asks again.
    session.RunTicks(10);
    EXPECT_EQ(GetRegister(kSpinCount), asked) << "the cancel pressed before the question answered it";
    EXPECT_TRUE(MenuOpen(1));

    // The second SIGTERM ends the game.
    PostWindowMessage({WindowMessage::kPaint});
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(session.RunUntil([&] { return session.ended(); }, 10)) << "the second SIGTERM did not end the game";
    EXPECT_EQ(session.exitStatus(), 0x20);
    EXPECT_EQ(guard.Stop(), 0) << "a tick never ended";
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
}

// The close looks at what the queue will leave of the quit menu, not only
// at whether it is open now: a close that comes after a cancel of the
// question was queued (and before it was carried out) asks again rather
// than ending the game; a second close that comes before the first one's
// question opened ends it.
TEST(CloseRequest, ACloseAsksOrEndsByWhatTheQueuedRequestsLeave) {
  constexpr int kKeyX = 45;
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "modal quit menu" : "quit menu not modal");
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, modal, false, true));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(2); }, 200));
    const pg::Place first = pg::ItemCentre(pg::kTitleMenu, 0);
    session.ClickMouse(first.x, first.y);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 20));
    session.RunTicks(2);

    // X in one tick: the menu queues its close, carried out next tick; the
    // close box comes in between.
    platform::InputEvent key;
    key.kind = platform::InputEventKind::kKeyDown;
    key.code = kKeyX;
    platform::PushInputEvent(key);
    key.kind = platform::InputEventKind::kKeyUp;
    platform::PushInputEvent(key);
    const int32_t none = 0;
    const auto queued = [&] { return PopupQueueOp(kPopupCountRequests, 1, 0, &none); };
    for (int turn = 0; turn < 100 && queued() == 0 && MenuOpen(1); ++turn) {
      platform::AdvanceManualClock(1);
      ASSERT_TRUE(RunLoopTurn());
    }
    ASSERT_EQ(queued(), 1) << "X queued no close";
    ASSERT_TRUE(MenuOpen(1));
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    session.RunTicks(10);
    EXPECT_FALSE(session.ended()) << "the close after a cancel ended the game";
    EXPECT_TRUE(MenuOpen(1)) << "the close after a cancel asked nothing";

    // No: the menu goes. Two closes before the first one's menu opens.
    const pg::Place no = pg::ItemCentre(pg::kQuitMenu, 1);
    session.ClickMouse(no.x, no.y);
    ASSERT_TRUE(session.RunUntil([] { return !MenuOpen(1); }, 10));
    session.RunTicks(2);
    ASSERT_FALSE(session.ended());
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    EXPECT_TRUE(session.RunUntil([&] { return session.ended(); }, 10)) << "the second close did not end the game";
    EXPECT_EQ(session.exitStatus(), 0x20);
  }
}

}  // namespace
}  // namespace emaki::test
