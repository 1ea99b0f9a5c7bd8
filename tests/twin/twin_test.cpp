// Twin runs of small games: each played straight and with one thing done
// beside it must show the same state from the action's page on.
#include <gtest/gtest.h>

#include <string>

#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

TEST(Twin, AStraightPlayOfThePagesGameIsItsOwnTwin) {
  TempGameDir game;
  WritePagesGame(game);
  EXPECT_EQ(StraightTwinOf(game.path()), "");
}

// The digest sees what the game did: a differing play is told apart, with
// the field, so the driver cannot pass by comparing nothing.
TEST(Twin, AGameThatDiffersIsToldApartByItsField) {
  TempGameDir game;
  WritePagesGame(game);
  TempGameDir other;
  std::string script = PagesScript();
  script.replace(script.find("@200 = @100 * 3"), 15, "@200 = @100 * 4");
  WritePagesGame(other, script);
  GameCopy a(game.path());
  GameCopy b(other.path());
  const Play straight = PlayGame(a.path(), "");
  const Play changed = PlayGame(b.path(), "");
  ASSERT_EQ(straight.run.status, kEndedByScript) << straight.run.errors;
  ASSERT_EQ(straight.digest.records.size(), 8u) << "seven page starts and the end";
  const std::string difference = CompareDigests(straight.digest, 0, changed.digest, 0);
  EXPECT_NE(difference.find("reg.200: straight 3, twin 4"), std::string::npos) << difference;
  EXPECT_NE(difference.find("page start 2 "), std::string::npos) << difference;
}

// Each action beside the pages game, at its third page.
TEST(Twin, ThePagesGamePlaysOnTheSameWhateverIsDoneBesideIt) {
  TempGameDir game;
  WritePagesGame(game);
  for (const char* beside : {"save:3@page:3", "ring@page:3", "alt-enter@page:3", "fullscreen@page:3",
                             "display-lost@page:3", "sound-lost@page:3", "slow-reads:30"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

}  // namespace
}  // namespace emaki::test
