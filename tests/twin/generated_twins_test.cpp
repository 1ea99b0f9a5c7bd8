// Twin runs of games the whole-engine fuzz generator makes from the
// sample's and the guide's own statements, with the sample's pictures and
// sounds: between the statements, pages of their own that queue pictures
// with grants, play music, a looping sound and a voice, poll a Menu, open
// and close a popup menu, define a control window, edit a field, replay the
// backlog, run threads on and off the snapshot list, save and load, and
// cross to another script by ExtJump and ExtCall; a page start before them
// and after, and a thread that ends the game. Each must be its own twin and
// play on the same beside every action of the driver. EMAKI_TWIN_GAMES and
// EMAKI_TWIN_FIRST choose how many more and from which (the long run of
// scripts/twin-fuzz).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "script_run_program.h"
#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

using fuzz::Scene;

constexpr int kSceneCount = static_cast<int>(Scene::kCount);

int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::atoi(value) : fallback;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The generated main script, with page 1 before its statements, page 2 at
// its end, and a thread on object 1400 that ends the game 60 ticks after
// page 2 began: on the snapshot list, a load brings it back where the page
// began, so the twin ends as far into its pages as the straight play. Until
// then it waits a tick at a time, so that at a page start it stands as it
// would have whenever the page came (a picture queued for the background
// loader comes in when the disk gives it). What a load in a new process
// has only from the start, the files registered and the snapshot and keep
// lists, is set at the start, before page 1, as the guide asks of a game.
std::string GameScript(const fuzz::ScriptRunProgram& program) {
  std::string startUp;
  std::string main;
  for (size_t at = 0; at < program.mainScript.size();) {
    const size_t end = program.mainScript.find('\n', at);
    const std::string line = program.mainScript.substr(at, end - at + 1);
    at = end == std::string::npos ? program.mainScript.size() : end + 1;
    const std::string command = line.substr(0, line.find_first_of(" \n"));
    if (command == "IFileSet" || command == "ISurfSet" || command == "ISSurfSet" || command == "IChrSet" ||
        command == "ISChrSet") {
      startUp += line;
    } else if (command != "ISurfReset" && command != "ISSurfReset" && command != "IChrReset" &&
               command != "ISChrReset") {
      main += line;
    }
  }
  Replace(main, ":start\nWait 1\n",
          ":start\nWait 1\nCMake 1400, 0, 0, 0, 1, 1, 0, 0, 0, 0\nIChrSet 1400\nCAnime 1400, \"twin_end\"\n" + startUp);
  Replace(main, "Call \"body\"\n", "IPageStart 1, 0\nCall \"body\"\n");
  Replace(main, ":end\nWait 1\nJump \"end\"\n",
          ":end\nIPageStart 2, 0\n@1990 = 1\n:end_wait\nWait 1\nJump \"end_wait\"\n");
  return main + ":twin_end\nWait 1\nIf @1990 == 0, \"twin_end\"\nWait 60\n@10 = 1\nWait 100\n";
}

// Game `index`: a dozen dictionary lines from a place of its own, a thread
// of them in every third game, and four scenes, game after game in turn
// through them all.
fuzz::ScriptRunProgram GameProgram(int index) {
  const std::vector<std::string>& dictionary = fuzz::StatementDictionary();
  const size_t first = (static_cast<size_t>(index) * 37) % dictionary.size();
  std::vector<Scene> scenes;
  for (int k = 0; k < 4; ++k) scenes.push_back(static_cast<Scene>((index * 4 + k) % kSceneCount));
  // The backlog's page last: a page played again after a rewind is read
  // when it comes again, which the straight play's first pass is not.
  std::stable_partition(scenes.begin(), scenes.end(), [](Scene s) { return s != Scene::kBacklogReplay; });
  const std::vector<uint8_t> seed = fuzz::DictionarySeed(first, 12, index % 3 == 2 ? 1 : 0, scenes);
  return fuzz::BuildScriptRunProgram(seed.data(), seed.size());
}

bool WriteGame(const TempGameDir& game, const fuzz::ScriptRunProgram& program) {
  if (!game.Write("Script/_system.qbs", GameScript(program))) return false;
  if (!game.Write("Script/ex0.qbs", program.otherScript)) return false;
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

// Every action of the driver, at the first page after the game's start.
constexpr std::array kActions = {"save:1@page:2",       "ring@page:2",       "alt-enter@page:2",
                                 "display-lost@page:2", "sound-lost@page:2", "slow-reads:30"};

// What one game's twins found: "" when every twin agreed; `passedOver`
// says why a game says nothing.
struct GameResult {
  std::vector<std::string> differences;
  std::string passedOver;
};

GameResult PlayTwins(int index) {
  GameResult result;
  const fuzz::ScriptRunProgram program = GameProgram(index);
  // EMAKI_TWIN_PRINT=1 shows each game's scripts.
  if (std::getenv("EMAKI_TWIN_PRINT") != nullptr)
    std::printf("---- generated game %d\n%s---- ex0.qbs\n%s", index, GameScript(program).c_str(),
                program.otherScript.c_str());
  TempGameDir game;
  if (!WriteGame(game, program)) {
    result.passedOver = "cannot be written";
    return result;
  }
  {
    // A game that waits for the player (a click, a key) never reaches the
    // end its thread asks for.
    GameCopy probe(game.path());
    const TwinPlay play = PlayGame(probe.path(), "", {}, 30);
    if (play.run.status != kEndedByScript) {
      result.passedOver =
          "does not end by itself (status " + std::to_string(play.run.status) + "): " + play.run.errors.substr(0, 300);
      return result;
    }
  }
  // A game whose statements read the clock (the time of day, a sound's
  // position) differs from itself: it says nothing about its twins.
  const std::string control = StraightTwinOf(game.path());
  if (!control.empty()) {
    result.passedOver = "differs from itself: " + control;
    return result;
  }
  for (const char* beside : kActions) {
    const std::string difference = TwinOf(game.path(), beside);
    if (!difference.empty()) result.differences.push_back(std::string(beside) + ": " + difference);
  }
  // The sample's sounds with no sound device at start: played on the
  // game's clock into nothing, the records as with a device.
  const std::string silent = TwinOf(game.path(), "", {{"SDL_AUDIODRIVER", "emaki-no-such-driver"}});
  if (!silent.empty()) result.differences.push_back("no sound device at start: " + silent);
  return result;
}

void PrintScenes(const std::vector<int>& games) {
  std::array<int, kSceneCount> used{};
  for (const int index : games) {
    const fuzz::ScriptRunProgram program = GameProgram(index);
    for (int s = 0; s < kSceneCount; ++s) used[static_cast<size_t>(s)] += (program.scenes >> s) & 1;
  }
  std::printf("of %zu generated games:", games.size());
  for (int s = 0; s < kSceneCount; ++s)
    std::printf("%s %d %s", s ? "," : "", used[static_cast<size_t>(s)], fuzz::SceneName(static_cast<Scene>(s)));
  std::printf("\n");
}

class GeneratedGame : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR); }
};

// Four games that end by themselves and do not read the clock, which
// between them have every scene.
TEST_P(GeneratedGame, PlaysOnTheSameBesideEveryAction) {
  PrintScenes({GetParam()});
  const GameResult result = PlayTwins(GetParam());
  EXPECT_EQ(result.passedOver, "");
  for (const std::string& difference : result.differences) ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(GeneratedTwins, GeneratedGame, testing::Values(0, 1, 3, 28));

TEST(GeneratedTwins, TheSuitesGamesHaveEveryScene) {
  fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR);
  uint32_t scenes = 0;
  for (const int index : {0, 1, 3, 28}) scenes |= GameProgram(index).scenes;
  PrintScenes({0, 1, 3, 28});
  EXPECT_EQ(scenes, (1u << kSceneCount) - 1);
}

// The long run: EMAKI_TWIN_GAMES games from EMAKI_TWIN_FIRST on; a game
// passed over is counted and said, a difference fails.
TEST(GeneratedTwins, ManyGames) {
  const int count = FromEnvironment("EMAKI_TWIN_GAMES", 0);
  if (count <= 0) GTEST_SKIP() << "EMAKI_TWIN_GAMES sets how many";
  fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR);
  const int from = FromEnvironment("EMAKI_TWIN_FIRST", 0);
  std::vector<int> games;
  for (int i = 0; i < count; ++i) games.push_back(from + i);
  PrintScenes(games);
  int passedOver = 0;
  for (const int index : games) {
    const GameResult result = PlayTwins(index);
    if (!result.passedOver.empty()) {
      ++passedOver;
      std::printf("generated game %d passed over: %s\n", index, result.passedOver.c_str());
    }
    for (const std::string& difference : result.differences)
      ADD_FAILURE() << "generated game " << index << ", " << difference;
  }
  std::printf("generated games played: %d, passed over: %d\n", count - passedOver, passedOver);
}

}  // namespace
}  // namespace emaki::test
