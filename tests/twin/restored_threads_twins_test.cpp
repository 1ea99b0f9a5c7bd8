// Twins of a thread on an object on no list, inside a call at the page a
// restore enters: the restore frees the object and its thread, and the
// call stack the thread had goes with it, not into the later pages'
// snapshots and saves.
#include <gtest/gtest.h>

#include <string>

#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

std::string ThreadInACallScript() {
  return ":s\n"
         "ILoadGbl\n"
         "CMake 1, 0, 0, 0, 8, 8, 0, 0, 0, 0\n"
         "CAnime 1, \"t\"\n"
         "Wait 2\n"  // the thread is in its call when page 1 starts
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "Wait 6\n"
         "If @100 < 3, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":t\n"
         "Call \"tb\"\n"
         ":tw\n"
         "Wait 1\n"
         "Jump \"tw\"\n"
         ":tb\n"
         "Wait 4\n"
         "Return\n";
}

TEST(RestoredThreadTwins, AFreedThreadsCallStackGoesWithIt) {
  TempGameDir game;
  game.Write("Script/_system.qbs", ThreadInACallScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  for (const char* beside : {"ring@page:1", "save:1@page:1"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

}  // namespace
}  // namespace emaki::test
