// The close and the game's quit menu through the program's own start-up: a
// close that interrupts a script running without waiting opens the quit
// menu, which answers the player at once, modal or not; the interrupted
// script goes on only once the player said no, and a later close asks again.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "game_session.h"
#include "platform/quit_signal.h"
#include "sample_model.h"
#include "script/register_file.h"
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

// The popup game, its quit menu modal or not, that counts to 200000 without
// a wait (some 400000 statements, many of the interpreter's end checks) when
// register 105 asks.
bool WriteGame(const TempGameDir& game, bool modalQuitMenu) {
  if (!pg::Write(game.path())) return false;
  std::ifstream in(game / "Script/_system.qbs", std::ios::binary);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Menu 1, the quit menu, is written first.
  if (!modalQuitMenu) script.replace(script.find("0x82000000"), 10, "0x80000000");
  const std::string idle = ":idle\nWait 1\n";
  const size_t at = script.find(idle);
  if (at == std::string::npos) return false;
  script.insert(at + idle.size(), "If @105 \"count\"\n");
  script += ":count\n@105 = 0\n:counting\n@106 = @106 + 1\nIf @106 < 200000, \"counting\"\n@107 = 1\nJump \"idle\"\n";
  return game.Write("Script/_system.qbs", script);
}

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

}  // namespace
}  // namespace emaki::test
