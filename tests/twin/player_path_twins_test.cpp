// Twin rows for games of the player's own path: the backlog replayed many
// times, a day reached by ExtCall of a name with its extension, and a
// jingle played again after its end, each with a save and a load in a new
// process and with a rewind.
#include <gtest/gtest.h>

#include <string>

#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

void ExpectTwins(const std::string& game, std::initializer_list<const char*> besides) {
  EXPECT_EQ(StraightTwinOf(game), "");
  for (const char* beside : besides) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game, beside), "");
  }
}

// The start script registered by its compiled name: page 1 is in no
// registered script, and its replay shows nothing, 40 times over.
TEST(PlayerPathTwins, FortyReplaysOfAPageInNoRegisteredScript) {
  TempGameDir game;
  game.Write("Script/_system.qbs",
             ":s\n"
             "ILoadGbl\n"
             "IFileSet 0, \"_system.qbx\"\n"
             "IPageInit\n"
             "@100 = 0\n"
             ":page\n"
             "@100 = @100 + 1\n"
             "IPageStart @100, 0\n"
             "Wait 2\n"
             "IPageEnd 0, 0\n"
             "If @100 < 3, \"page\"\n"
             "@70 = 0\n"
             ":replay\n"
             "IMsgDisp 1, 0\n"
             "Wait 1\n"
             "@70 = @70 + 1\n"
             "If @70 < 40, \"replay\"\n"
             "IPageStart 10, 0\n"
             "Wait 1\n"
             "IPageEnd 0, 0\n"
             "@10 = 1\n"
             "Wait 100\n");
  ExpectTwins(game.path(), {"save:1@page:2", "ring@page:2"});
}

// A day in a script of its own, called by its name with the extension.
TEST(PlayerPathTwins, ADayReachedByExtCallOfItsNameWithTheExtension) {
  TempGameDir game;
  game.Write("Script/_system.qbs",
             ":s\n"
             "ILoadGbl\n"
             "IFileSet 0, \"_system.qbs\"\n"
             "IFileSet 1, \"day1.qbs\"\n"
             "IPageInit\n"
             "IPageStart 1, 0\n"
             "Wait 2\n"
             "IPageEnd 0, 0\n"
             "ExtCall \"day1.qbs\", \"morning\"\n"
             "@300 = 5\n"
             "IPageStart 9, 0\n"
             "Wait 2\n"
             "IPageEnd 0, 0\n"
             "@10 = 1\n"
             "Wait 100\n");
  game.Write("Script/day1.qbs",
             ":morning\n"
             "IPageStart 2, 0\n"
             "@301 = 1\n"
             "Wait 2\n"
             "IPageEnd 0, 0\n"
             "IPageStart 3, 0\n"
             "@301 = 2\n"
             "Wait 2\n"
             "IPageEnd 0, 0\n"
             "Return\n");
  ExpectTwins(game.path(), {"save:1@page:3", "ring@page:3"});
}

// A one-second jingle, and the same MPlay a second and a half after its end.
TEST(PlayerPathTwins, AJinglePlayedAgainAfterItsEnd) {
  TempGameDir game;
  game.Write("Sound/jingle.wav", SquareWave(1000));
  game.Write("Script/_system.qbs",
             ":s\n"
             "ILoadGbl\n"
             "IFileSet 1, \"jingle.wav\"\n"
             "IPageStart 1, 0\n"
             "MPlay 2, \"jingle\", -1, -1, 100, 100\n"
             "Wait 156\n"
             "IPageEnd 0, 0\n"
             "IPageStart 2, 0\n"
             "MPlay 2, \"jingle\", -1, -1, 100, 100\n"
             "Wait 5\n"
             "IPageEnd 0, 0\n"
             "IPageStart 3, 0\n"
             "Wait 2\n"
             "IPageEnd 0, 0\n"
             "@10 = 1\n"
             "Wait 100\n");
  ExpectTwins(game.path(), {"save:1@page:2", "ring@page:2"});
  SCOPED_TRACE("no sound device at start");
  EXPECT_EQ(TwinOf(game.path(), "", {{"SDL_AUDIODRIVER", "emaki-no-such-driver"}}), "");
}

}  // namespace
}  // namespace emaki::test
