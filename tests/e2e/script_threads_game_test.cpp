// Script threads that free, remake or rebind their own object mid-turn,
// played through the program's own start-up on the null backend. Under the
// sanitizer build a write into the freed record would stop the test.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_session.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_threads.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kThreadObject = 3;
constexpr int kOtherObject = 4;
constexpr int kMainTicks = 20;    // counted by the main context every tick
constexpr int kAfterRemake = 11;  // set by a thread only if its turn went on
constexpr int kRebound = 12;      // set by the script a thread rebinds itself to

// The main context makes two objects, starts a thread on the first at
// `label`, then counts its ticks; `body` holds the thread's labels.
std::string Game(const std::string& body) {
  return ":s\n"
         "CMake 3, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
         "CMake 4, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
         "CAnime 4, \"other\"\n"
         "CAnime 3, \"t\"\n"
         ":idle\n@20 = @20 + 1\nWait 1\nJump \"idle\"\n"
         ":other\nWait 1\nJump \"other\"\n" +
         body;
}

class ScriptThreadsGame : public ::testing::Test {
 protected:
  void Play(const std::string& body) {
    game.Write("Script/_system.qbs", Game(body));
    game.Write("Script/next.qbs", ":a\n@12 = 99\nWait 100\n:b\n@12 = @12 + 1\nWait 1\nJump \"b\"\n");
    session.emplace(game.path());
    ASSERT_EQ(session->Start(), 0);
    session->RunTicks(80);
  }

  TempGameDir game;
  std::optional<GameSession> session;
};

// After freeing or remaking its own object a thread's turn ends there: the
// Wait, Loop or register write after it never reaches the old record, and
// the other threads and the main context go on.
TEST_F(ScriptThreadsGame, AThreadThatRemakesItsOwnObjectEndsItsTurn) {
  struct Case {
    const char* why;
    std::string thread;
    bool otherThreadLives;
  };
  const Case cases[] = {
      {"CMake then Wait", ":t\nCMake 3, 0, 0, 0, 0, 0, 0, 0, 0, 0\nWait 1\n@11 = 1\nWait 100\n", true},
      {"CMakeZ then Loop", ":t\nCMakeZ 3, 0, 0, 0, 0, 0, 0, 0, 0\nLoop 3 \"t\"\n@11 = 1\nWait 100\n", true},
      {"CMake then a work word", ":t\nCMake 3, 0, 0, 0, 0, 0, 0, 0, 0, 0\nRegCalc 0, 5, 0x01030010\n@11 = 1\n", true},
      {"CInit then Wait", ":t\nCInit\nWait 1\n@11 = 1\nWait 100\n", false},
      {"CInit then Loop", ":t\nCInit\nLoop 2 \"t\"\n@11 = 1\nWait 100\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    session.reset();
    Play(c.thread);
    EXPECT_EQ(GetRegister(kAfterRemake), 0);
    EXPECT_GE(GetRegister(kMainTicks), 60);
    EXPECT_EQ(ThreadPosition(kThreadObject), -1);
    EXPECT_EQ(ThreadPosition(kOtherObject) >= 0, c.otherThreadLives);
    const ObjectRecord* o = GetObject(kThreadObject);
    EXPECT_EQ(o != nullptr, c.otherThreadLives);  // remade, or freed by CInit
    if (o) {
      EXPECT_EQ((*o)[kWorkWords], 0);
      EXPECT_EQ((*o)[kLoopCount], 0);
      EXPECT_EQ((*o)[kInstructionPosition], 0);
    }
  }
}

// A thread that binds its own object to another script continues there next
// tick, from the new label; the rest of its old turn does not run.
TEST_F(ScriptThreadsGame, AThreadRebindingItselfContinuesInTheNewBinding) {
  struct Case {
    const char* why;
    std::string thread;
  };
  const Case cases[] = {
      {"another script", ":t\nCExtAnime 3, \"next\", \"b\"\n@11 = 1\nWait 100\n"},
      {"a label of its own script", ":t\nCAnime 3, \"u\"\n@11 = 1\nWait 100\n:u\n@12 = @12 + 1\nWait 1\nJump \"u\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    session.reset();
    Play(c.thread);
    EXPECT_EQ(GetRegister(kAfterRemake), 0);
    // The first tick went to the rebinding turn; every later one counts.
    EXPECT_EQ(GetRegister(kRebound), GetRegister(kMainTicks) - 1);
    EXPECT_GE(ThreadPosition(kThreadObject), 0);
  }
}

}  // namespace
}  // namespace emaki::test
