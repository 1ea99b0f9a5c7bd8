// Twin runs of games the whole-engine fuzz generator makes from the
// sample's and the guide's own statements, with the sample's pictures and
// sounds: between the statements, pages of their own that queue pictures
// with grants, play music, a looping sound and a voice, poll a Menu, open
// and close a popup menu, define a control window, edit a field, replay the
// backlog, run threads on and off the snapshot list, save and load, cross
// to another script by ExtJump and ExtCall, run a motion program, fill the
// schedule rows and tick the map screen, spawn chips, composite pictures,
// start a page under a page kind and speak a voice line, most of them with
// a page start mid-scene; a page start before them and after, and a thread
// that ends the game. Each must be its own twin and play on the same beside
// every action of the driver, at page starts and at ticks within pages.
// EMAKI_TWIN_GAMES and EMAKI_TWIN_FIRST choose how many more and from which
// (the long run of scripts/twin-fuzz).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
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

// What a line sets that no snapshot holds and a restore leaves as it was:
// the event tables (the schedule rows are in the snapshot), the global
// values and flags, the master volumes and the engine settings. A game sets
// them at its start; a load in a new process has what its own start set.
bool ProcessSetUp(const std::string& line, const std::string& command) {
  if (command == "EvtCtrl") {
    const size_t at = line.find_first_not_of(' ', command.size());
    const size_t end = line.find_first_of(", \n", at);
    const std::string operation = at == std::string::npos ? "" : line.substr(at, end - at);
    return operation == "0" || operation == "1" || operation == "2" || operation == "3" || operation == "4";
  }
  return command == "IGblValSet" || command == "IGblFlgSet" || command == "SeMVol" || command == "VoiceMVol" ||
         command == "BgmMVol" || line.rfind("CfgCtrl 0xFF00,", 0) == 0;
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
    // A popup menu's record, which no snapshot holds: a game fills it at its
    // start, and a load in a new process has what the start filled.
    const bool popupRecord = line.rfind("ExCmdCtrl -1, 1,", 0) == 0;
    if (command == "IFileSet" || command == "ISurfSet" || command == "ISSurfSet" || command == "IChrSet" ||
        command == "ISChrSet" || popupRecord || ProcessSetUp(line, command)) {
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

constexpr int kScenesPerGame = 5;

// Game `index`: a dozen dictionary lines from a place of its own, a thread
// of them in every third game, and five scenes, game after game in turn
// through them all.
fuzz::ScriptRunProgram GameProgram(int index) {
  const std::vector<std::string>& dictionary = fuzz::StatementDictionary();
  const size_t first = (static_cast<size_t>(index) * 37) % dictionary.size();
  std::vector<Scene> scenes;
  for (int k = 0; k < kScenesPerGame; ++k)
    scenes.push_back(static_cast<Scene>((index * kScenesPerGame + k) % kSceneCount));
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

// Generated games play by the frame clock: the random sources start from a
// fixed seed and each frame runs one tick, so that a game whose chips or
// statements draw random numbers is its own twin.
const std::vector<std::pair<std::string, const char*>> kClock = {{"EMAKI_FRAME_CLOCK", "1"}};

// What one game's twins found: "" when every twin agreed; `passedOver`
// says why a game says nothing; `reached`, the scenes whose page the
// straight play started.
struct GameResult {
  std::vector<std::string> differences;
  std::string passedOver;
  uint32_t reached = 0;
};

uint32_t ScenesReached(const fuzz::ScriptRunProgram& program, const Digest& digest) {
  std::set<long long> pages;
  for (const DigestRecord& record : digest.records) {
    for (const auto& [field, value] : record.fields) {
      if (field == "page.current") pages.insert(std::stoll(value) & 0x0FFFFFFF);
    }
  }
  uint32_t reached = 0;
  for (const auto& [scene, page] : program.scenePages) {
    if (pages.count(page)) reached |= 1u << static_cast<int>(scene);
  }
  return reached;
}

// The actions at random moments of the game's pages: a rewind, a save
// loaded in a new process, a display lost and an Alt+Enter at ticks within
// a page (not at its start), and in the long run a save and a rewind at the
// start of a later page, each page and tick drawn from the game's number
// over the straight play's page starts.
// Whether the game's own save-and-load scene runs on page start `k` (0 the
// first): it loads once, by a mark in a register no page snapshot holds, so
// a new process that loads a save of that page has the mark clear and loads
// again, a page start more than the play that saved. A save for a new
// process is not made there.
bool OwnLoadPage(const fuzz::ScriptRunProgram& program, const std::vector<const DigestRecord*>& pages, size_t k) {
  if (k >= pages.size()) return false;
  long long page = -1;
  for (const auto& [field, value] : pages[k]->fields) {
    if (field == "page.current") page = std::stoll(value) & 0x0FFFFFFF;
  }
  return std::any_of(program.scenePages.begin(), program.scenePages.end(),
                     [page](const auto& scene) { return scene.first == Scene::kSaveAndLoad && scene.second == page; });
}

std::vector<const DigestRecord*> PageRecords(const Digest& digest) {
  std::vector<const DigestRecord*> pages;
  for (const DigestRecord& record : digest.records) {
    if (record.at == "page") pages.push_back(&record);
  }
  return pages;
}

std::vector<std::string> MidPageActions(const fuzz::ScriptRunProgram& program, int index, const Digest& straight,
                                        bool longRun) {
  const std::vector<const DigestRecord*> pages = PageRecords(straight);
  std::vector<std::string> actions;
  if (pages.size() < 3) return actions;
  uint32_t draw = static_cast<uint32_t>(index) * 2654435761u + 12345u;
  auto next = [&draw](uint32_t n) {
    draw = draw * 1103515245u + 12345u;
    return n == 0 ? 0 : (draw >> 8) % n;
  };
  // A page of the game's own after the first (which a new process enters
  // by itself), and a tick between its start and the next page's.
  size_t k = 0;
  auto tickWithin = [&]() {
    k = 1 + next(static_cast<uint32_t>(pages.size() - 2));
    const long long span = pages[k + 1]->tick - pages[k]->tick;
    return pages[k]->tick + 1 + static_cast<long long>(next(static_cast<uint32_t>(std::max(1LL, span - 1))));
  };
  actions.push_back("ring@tick:" + std::to_string(tickWithin()));
  const long long saveTick = tickWithin();
  if (!OwnLoadPage(program, pages, k)) actions.push_back("save:1@tick:" + std::to_string(saveTick));
  if (longRun) {
    actions.push_back("display-lost@tick:" + std::to_string(tickWithin()));
    actions.push_back("alt-enter@tick:" + std::to_string(tickWithin()));
    const size_t page = 2 + next(static_cast<uint32_t>(pages.size() - 1));
    if (!OwnLoadPage(program, pages, page - 1)) actions.push_back("save:1@page:" + std::to_string(page));
    actions.push_back("ring@page:" + std::to_string(page));
  }
  return actions;
}

GameResult PlayTwins(int index, bool longRun = false) {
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
  // EMAKI_TWIN_KEEP=<folder>: the game is copied there, to be played by hand.
  if (const char* keep = std::getenv("EMAKI_TWIN_KEEP"); keep != nullptr && keep[0] != '\0') {
    std::error_code error;
    std::filesystem::copy(game.path(), std::string(keep) + "/game" + std::to_string(index),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
  }
  Digest probeDigest;
  {
    // A game that waits for the player (a click, a key) never reaches the
    // end its thread asks for.
    GameCopy probe(game.path());
    const TwinPlay play = PlayGame(probe.path(), "", kClock);
    if (play.run.status != kEndedByScript) {
      result.passedOver =
          "does not end by itself (status " + std::to_string(play.run.status) + "): " + play.run.errors.substr(0, 300);
      return result;
    }
    probeDigest = play.digest;
    result.reached = ScenesReached(program, play.digest);
  }
  // A game whose statements read the clock (the time of day, a sound's
  // position) differs from itself: it says nothing about its twins.
  const std::string control = StraightTwinOfPlayed(game.path(), PlayerActions{});
  if (!control.empty()) {
    result.passedOver = "differs from itself: " + control;
    return result;
  }
  std::vector<std::string> besides;
  for (const std::string action : kActions) {
    if (action.rfind("save:", 0) != 0 || !OwnLoadPage(program, PageRecords(probeDigest), 1)) besides.push_back(action);
  }
  for (const std::string& action : MidPageActions(program, index, probeDigest, longRun)) besides.push_back(action);
  for (const std::string& beside : besides) {
    const std::string difference = TwinOf(game.path(), beside, kClock);
    if (!difference.empty()) result.differences.push_back(beside + ": " + difference);
  }
  // The sample's sounds with no sound device at start: played on the
  // game's clock into nothing, the records as with a device.
  const std::string silent =
      TwinOf(game.path(), "", {{"SDL_AUDIODRIVER", "emaki-no-such-driver"}, {"EMAKI_FRAME_CLOCK", "1"}});
  if (!silent.empty()) result.differences.push_back("no sound device at start: " + silent);
  return result;
}

// "<what> <n> generated games: <count> <scene>, ...", one count a scene of
// the games' scene words.
void PrintSceneCounts(const char* what, const std::vector<uint32_t>& words) {
  std::array<int, kSceneCount> used{};
  for (const uint32_t scenes : words) {
    for (int s = 0; s < kSceneCount; ++s) used[static_cast<size_t>(s)] += (scenes >> s) & 1;
  }
  std::printf("%s %zu generated games:", what, words.size());
  for (int s = 0; s < kSceneCount; ++s)
    std::printf("%s %d %s", s ? "," : "", used[static_cast<size_t>(s)], fuzz::SceneName(static_cast<Scene>(s)));
  std::printf("\n");
}

void PrintScenes(const std::vector<int>& games) {
  std::vector<uint32_t> words;
  for (const int index : games) words.push_back(GameProgram(index).scenes);
  PrintSceneCounts("of", words);
}

class GeneratedGame : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR); }
};

// Four games that end by themselves and do not read the clock, which
// between them have every scene.
// Each game reaches the page of every scene it has: a scene the play never
// came to would say nothing of its state machine.
TEST_P(GeneratedGame, PlaysOnTheSameBesideEveryAction) {
  PrintScenes({GetParam()});
  const GameResult result = PlayTwins(GetParam());
  EXPECT_EQ(result.passedOver, "");
  PrintSceneCounts("reached by", {result.reached});
  EXPECT_EQ(result.reached, GameProgram(GetParam()).scenes);
  for (const std::string& difference : result.differences) ADD_FAILURE() << difference;
}

constexpr std::array kSuiteGames = {0, 1, 2, 3};

INSTANTIATE_TEST_SUITE_P(GeneratedTwins, GeneratedGame, testing::ValuesIn(kSuiteGames));

TEST(GeneratedTwins, TheSuitesGamesHaveEveryScene) {
  fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR);
  uint32_t scenes = 0;
  for (const int index : kSuiteGames) scenes |= GameProgram(index).scenes;
  PrintScenes(std::vector<int>(kSuiteGames.begin(), kSuiteGames.end()));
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
  std::vector<uint32_t> reached;
  for (const int index : games) {
    const GameResult result = PlayTwins(index, true);
    reached.push_back(result.reached);
    if (!result.passedOver.empty()) {
      ++passedOver;
      std::printf("generated game %d passed over: %s\n", index, result.passedOver.c_str());
    }
    for (const std::string& difference : result.differences)
      ADD_FAILURE() << "generated game " << index << ", " << difference;
  }
  PrintSceneCounts("reached by", reached);
  std::printf("generated games played: %d, passed over: %d\n", count - passedOver, passedOver);
}

}  // namespace
}  // namespace emaki::test
