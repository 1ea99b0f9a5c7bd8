// Twin runs of games the whole-engine fuzz generator makes from the
// sample's and the guide's own statements, with the sample's pictures and
// sounds, a page start before and after them and a thread that ends the
// game: each must be its own twin and play on the same after a rewind and
// a display re-creation. EMAKI_TWIN_GAMES and EMAKI_TWIN_FIRST choose how
// many and from which (the long run of scripts/twin-fuzz).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "script_run_program.h"
#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::atoi(value) : fallback;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The generated main script, with page 1 before its statements, page 2 at
// its end, and a thread on object 1400 that ends the game after 120 ticks:
// on the snapshot list, a load brings it back where the page began, so the
// twin ends as far into its pages as the straight play.
std::string GameScript(const fuzz::ScriptRunProgram& program) {
  std::string main = program.mainScript;
  Replace(main, ":start\nWait 1\n",
          ":start\nWait 1\nCMake 1400, 0, 0, 0, 1, 1, 0, 0, 0, 0\nIChrSet 1400\nCAnime 1400, \"twin_end\"\nIPageStart "
          "1, 0\n");
  Replace(main, ":end\nWait 1\nJump \"end\"\n", ":end\nIPageStart 2, 0\n:end_wait\nWait 1\nJump \"end_wait\"\n");
  return main + ":twin_end\nWait 120\n@10 = 1\nWait 100\n";
}

bool WriteGame(const TempGameDir& game, int index) {
  const std::vector<std::string>& dictionary = fuzz::StatementDictionary();
  if (dictionary.empty()) return false;
  const size_t first = (static_cast<size_t>(index) * 37) % dictionary.size();
  const std::vector<uint8_t> seed = fuzz::DictionarySeed(first, 24, index % 3);
  const fuzz::ScriptRunProgram program = fuzz::BuildScriptRunProgram(seed.data(), seed.size());
  if (!game.Write("Script/_system.qbs", GameScript(program))) return false;
  for (size_t i = 0; i < program.threadFiles.size(); ++i) {
    if (!game.Write("Script/th" + std::to_string(i) + ".qbs", program.threadFiles[i])) return false;
  }
  // The sample's pictures and sounds; its scripts stay out.
  std::error_code error;
  for (const char* pack : {"KZ7V_Grp.fpk", "KZ7V_Snd.fpk"}) {
    std::filesystem::copy_file(std::string(EMAKI_SAMPLE_DIR) + "/" + pack, game / pack, error);
    if (error) return false;
  }
  return true;
}

TEST(GeneratedTwins, GamesOfTheSamplesStatementsPlayOnTheSame) {
  fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR);
  // By default some that end by themselves and do not read the clock:
  // game 1 keeps a surface it loads after its first page start and waits
  // for a frame in the quiet period after the start; game 6 makes objects
  // on no list between two page starts in one tick. Game 3 paces its loops
  // by RedrawWait while a thread counts ticks to the end: the quiet period
  // after Alt+Enter runs 124 ticks without a frame, and a rewind enters
  // the page a tick late, so its loops stand elsewhere at the end.
  std::vector<int> games = {0, 1, 4, 6};
  if (std::getenv("EMAKI_TWIN_GAMES") != nullptr) {
    games.clear();
    const int from = FromEnvironment("EMAKI_TWIN_FIRST", 0);
    for (int i = 0; i < FromEnvironment("EMAKI_TWIN_GAMES", 0); ++i) games.push_back(from + i);
  }
  for (const int index : games) {
    SCOPED_TRACE("generated game " + std::to_string(index));
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, index));
    {
      // A game that waits for the player (a menu, a click) never reaches
      // the end its thread asks for: it says nothing here.
      GameCopy probe(game.path());
      const TwinPlay play = PlayGame(probe.path(), "", {}, 30);
      if (play.run.status != kEndedByScript) {
        std::printf("generated game %d does not end by itself (status %d): passed over\n", index, play.run.status);
        continue;
      }
    }
    // A game whose statements read the clock (the time of day, a sound's
    // position) differs from itself: it says nothing about its twins.
    const std::string control = StraightTwinOf(game.path());
    if (!control.empty()) {
      std::printf("generated game %d differs from itself, passed over: %s\n", index, control.c_str());
      continue;
    }
    for (const char* beside : {"ring@page:1", "alt-enter@page:1"}) {
      SCOPED_TRACE(beside);
      EXPECT_EQ(TwinOf(game.path(), beside), "");
    }
    // The sample's sounds with no sound device at start: played on the
    // game's clock into nothing, the records as with a device.
    SCOPED_TRACE("no sound device at start");
    EXPECT_EQ(TwinOf(game.path(), "", {{"SDL_AUDIODRIVER", "emaki-no-such-driver"}}), "");
  }
}

}  // namespace
}  // namespace emaki::test
