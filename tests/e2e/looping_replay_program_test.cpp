// A backlog replay of a page that waits in a loop (a map's polled Menu),
// through the real program: in a replay no time passes and the loop never
// ends, so the program ends the replay there, says so once for the page,
// and the game goes on after IMsgDisp.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Page 5 polls a menu until a thread started on the page says the player
// chose (three ticks later). A replay starts no thread, so its loop would
// poll for ever. The page is replayed twice; global value 1 is set after.
constexpr char kLoopingPage[] =
    ":s\n"
    "ILoadGbl\n"
    "IFileSet 0, \"_system.qbs\"\n"
    "IPageInit\n"
    "SMake 12, 320, 64, 0\n"
    "CMake 853, 12, 0, 0, 320, 64, 0, 0, 0, 60\n"
    "TSet 853, 18, 0, 0, 0, 1, 0, 0\n"
    "SMake 13, 16, 16, 0\n"
    "CMake 860, 13, 0, 0, 16, 16, 10, 10, 0, 70\n"
    "CMake 861, 13, 0, 0, 1, 1, 0, 0, 0, 0\n"
    "MenuInit\n"
    "SetMenu 0, 860, 1\n"
    "IPageStart 5\n"
    "{853 \\eWhere to?}\n"
    "@70 = 0\n"
    "CAnime 861, \"chose\"\n"
    ":poll\n"
    "Menu 1, 40, 0x8000\n"
    "If @70 != 0, \"done\"\n"
    "Wait 1\n"
    "Jump \"poll\"\n"
    ":done\n"
    "IPageEnd 853, 0\n"
    "IHistGet 0, 903, 904\n"
    "IMsgDisp @903, 853\n"
    "IMsgDisp @903, 853\n"
    "CallPop 0, 390\n"
    "@60 = 1 + @390\n"
    "IGblValSet 1, 60, 1\n"
    "@10 = 1\n"
    "Wait 10\n"
    ":chose\n"
    "Wait 3\n"
    "@70 = 1\n"
    "Wait 100000\n";

TEST(LoopingReplayProgram, AReplayOfAPageThatWaitsInALoopEndsThere) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", kLoopingPage));
  const ProgramRun run = RunProgram(game.path(), {}, nullptr, 60);
  ASSERT_EQ(run.status, 32) << "the game goes on after the replays\n" << run.errors;
  EXPECT_EQ(SavedGlobalValue(game.path(), 1), 1) << "both replays took back their frames";
  const std::string tail =
      "IMsgDisp: page 5 waits in a loop that a replay cannot end, and its replay ended here (a page that waits in a "
      "loop asks IHistChk and goes past the loop in a replay)\n";
  ASSERT_GE(run.errors.size(), tail.size()) << run.errors;
  EXPECT_EQ(run.errors.substr(run.errors.size() - tail.size()), tail);
  EXPECT_EQ(run.errors.rfind("Script/_system.qbs:", 0), 0u) << "with the place it stopped at: " << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "said once for the page";
}

}  // namespace
}  // namespace emaki::test
