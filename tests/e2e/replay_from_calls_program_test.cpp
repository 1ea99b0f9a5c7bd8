// A backlog replay whose page goes on in a subroutine (its waiting loop, or
// its page end, in a Call, a CallSub or an ExtCall), through the real
// program: the replay ends back after IMsgDisp, whatever frames the page's
// own calls left above the one IMsgDisp pushed, and the game goes on there.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kEnded = 32;

// Page 5 is replayed twice; then global value 1 is 1 + the call depth,
// and 2 counts the times the code after the page ran (once, for real).
std::string Game(const std::string& pageGoesOn) {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 0, \"_system.qbs\"\n"
         "IPageInit\n"
         "SMake 12, 320, 64, 0\n"
         "CMake 853, 12, 0, 0, 320, 64, 0, 0, 0, 60\n"
         "TSet 853, 18, 0, 0, 0, 1, 0, 0\n"
         "SMake 13, 16, 16, 0\n"
         "CMake 861, 13, 0, 0, 1, 1, 0, 0, 0, 0\n"
         "@71 = 0\n"
         "IPageStart 5\n"
         "{853 \\eWhere to?}\n"
         "@70 = 0\n"
         "CAnime 861, \"chose\"\n" +
         pageGoesOn +
         "@71 = @71 + 1\n"
         "IHistGet 0, 903, 904\n"
         "IMsgDisp @903, 853\n"
         "IMsgDisp @903, 853\n"
         "CallPop 0, 390\n"
         "@60 = 1 + @390\n"
         "IGblValSet 1, 60, 1\n"
         "IGblValSet 2, 71, 1\n"
         "@10 = 1\n"
         "Wait 10\n"
         ":poll\n"
         "If @70 != 0, \"done\"\n"
         "Wait 1\n"
         "Jump \"poll\"\n"
         ":done\n"
         "Return\n"
         ":finish\n"
         "IPageEnd 853, 0\n"
         "Return\n"
         ":chose\n"
         "Wait 3\n"
         "@70 = 1\n"
         "Wait 100000\n";
}

// The loop of the other script's page, as an ExtCall reaches it.
constexpr char kPoller[] =
    ":poll\n"
    "If @70 != 0, \"done\"\n"
    "Wait 1\n"
    "Jump \"poll\"\n"
    ":done\n"
    "Return\n";

struct Case {
  const char* name;
  std::string pageGoesOn;
  bool cut;  // the replay is cut in a loop (else it ends at its page end)
};

TEST(ReplayFromCallsProgram, TheReplayEndsAfterIMsgDispWhateverTheCallsOfItsPage) {
  const Case cases[] = {
      {"Call", "Call \"poll\"\nIPageEnd 853, 0\n", true},
      {"CallSub", "CallSub \"poll\", 2100, 7, 8\nIPageEnd 853, 0\n", true},
      {"ExtCall", "ExtCall \"poller\", \"poll\"\nIPageEnd 853, 0\n", true},
      {"two calls deep", "Call \"twice\"\nIPageEnd 853, 0\nJump \"after\"\n:twice\nCall \"poll\"\nReturn\n:after\n",
       true},
      {"page end in a Call", "Call \"finish\"\n", false},
      {"page end in an ExtCall", "ExtCall \"ender\", \"finish\"\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", Game(c.pageGoesOn)));
    ASSERT_TRUE(game.Write("Script/poller.qbs", kPoller));
    ASSERT_TRUE(game.Write("Script/ender.qbs", ":finish\nIPageEnd 853, 0\nReturn\n"));
    const ProgramRun run = RunProgram(game.path(), {}, nullptr, 60);
    ASSERT_EQ(run.status, kEnded) << "the game goes on after the replays\n" << run.errors;
    EXPECT_EQ(SavedGlobalValue(game.path(), 1), 1) << "both replays took back every frame they left";
    EXPECT_EQ(SavedGlobalValue(game.path(), 2), 1) << "the code after the page ran once, never in a replay";
    const std::string cutLine =
        "IMsgDisp: page 5 waits in a loop that a replay cannot end, and its replay ended here (a page that waits in "
        "a loop asks IHistChk and goes past the loop in a replay)\n";
    if (c.cut) {
      EXPECT_NE(run.errors.find(cutLine), std::string::npos) << run.errors;
      EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "said once for the page: " << run.errors;
    } else {
      EXPECT_EQ(run.errors, "");
    }
  }
}

}  // namespace
}  // namespace emaki::test
