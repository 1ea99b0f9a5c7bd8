// The twins can fail: the test build's program commits one named fault
// (EMAKI_FAULT, seams/fault_switch.h) and the twins that reach it must
// turn red, each naming the field that differs. One test per fault, each
// running only the twins its fault can reach, so that they run side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cursor/cursor_fixtures.h"
#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

// On its first page the game sets what a restore rebuilds: register 250,
// a message window's colours, the register-40 looping sound, a cursor
// file, an object's alpha, a motion program (held by its target, an
// object not made, so that the runner's pass a restore makes moves
// nothing), a schedule row and a chip emitter that spawns nothing in the
// game's time (and is not warmed up by a restore, which would step its
// counter). The lists, the stand target and the step definition, which no
// snapshot holds, are set at the start: a load in a new process has only
// those.
std::string RestoredStateScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"room\"\n"
         "ISurfSet 2\n"
         "IChrSet 0\n"
         "IChrSet 10\n"
         "AutoDBCtrl -1, 256, 50, 16, 11\n"
         "AutoDBCtrl -1, 512, 1901, 0x2011, 0, 1\n"
         "IPageStart 1, 0\n"
         "Wait 2\n"
         "LoadPic 2, \"room\"\n"
         "CMake 0, 2, 0, 0, 8, 8, 10, 10, 0, 0\n"
         "CShow 0, 1\n"
         "CAlpha 0, 200\n"
         "@250 = 77\n"
         "SMake 12, 64, 32, 0\n"
         "CMake 20, 12, 0, 0, 64, 32, 0, 40, 0, 10\n"
         "CExtDraw 20, 17\n"
         "TSet 20, 18, 0, 0, 0, 3, 0, 0\n"
         "RegSetStr 40, 5, \"hum\"\n"
         "@45 = 4\n"
         "@46 = 0\n"
         "@47 = -1\n"
         "@48 = 100\n"
         "@49 = 100\n"
         "PcmPlay 4, \"hum\", 0, -1, 100, 100\n"
         "Mouse 1, \"pointer\"\n"
         "SMake 3, 8, 8, 0\n"
         "CMake 10, 3, 0, 0, 8, 8, 100, 60, 100, 10\n"
         "AutoDBCtrl 60, 768, 2000, 50, 1901\n"
         "Wait 2\n"
         "EvtCtrl 0\n"
         "EvtCtrl 4, \"none\", 0\n"
         "EvtCtrl 4, \"walk\", 21, 611, 0, 1, 1, 3, -1, 1, 0, 100, 10, 1, 1, 1\n"
         "EvtCtrl 24, 0, 1\n"
         "ChipAlloc 70, 0, 700, 1, 710, 2, 65536\n"
         "ChipPrm @70, 3, 100000, 0\n"
         "ChipPrm @70, 6, 0, 0\n"
         "IPageEnd 20, 0\n"
         "@100 = 1\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "Wait 5\n"
         "IPageEnd 20, 0\n"
         "If @100 < 4, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

void WriteRestoredStateGame(const TempGameDir& game) {
  game.Write("Graph/room.png", SolidRgbPng(8, 8, 200, 10));
  game.Write("Sound/hum.wav", SquareWave(400));
  game.Write("Cursor/pointer.cur", SmallCursor(0xFF2040A0));
  game.Write("Script/_system.qbs", RestoredStateScript());
}

TEST(FaultTwins, TheRestoredStateGamePlaysOnTheSame) {
  TempGameDir game;
  WriteRestoredStateGame(game);
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  for (const char* beside : {"save:1@page:2", "ring@page:2"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

// At every page start the game holds state that lies deeper than the
// restored-state game's: the main script two calls deep, a thread on a
// listed object two calls deep, a listed object with a colour key, a clip
// rectangle (made at the start with its object, as the lists are: a new
// process has only what its start made), registers 2000 on that the pages
// count (a rewind leaves them), a run mode other than skip and auto (stop
// at unread pages), and pages whose read marks a restore must leave.
std::string DeepStateScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"room\"\n"
         "ISurfSet 2\n"
         "IChrSet 0\n"
         "IChrSet 10\n"
         "SMake 5, 8, 8, 0\n"
         "CMake 30, 5, 0, 0, 8, 8, 0, 0, 0, 0\n"
         "CClip 30, 10, 20, 300, 200\n"
         "CMake 10, 5, 0, 0, 8, 8, 0, 0, 0, 0\n"
         "CAnime 10, \"t\"\n"
         "CfgCtrl 0xFF00, 18, 0, 0, 0, 1, 0, 0, 0, 0\n"
         "Call \"outer\"\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":outer\n"
         "Call \"pages\"\n"
         "Return\n"
         ":pages\n"
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "Wait 2\n"
         "LoadPic 2, \"room\"\n"
         "CMake 0, 2, 0, 0, 8, 8, 10, 10, 0, 0\n"
         "CShow 0, 1\n"
         "CCKey 0, 0xFF00FF00\n"
         "@2001 = @100 * 7\n"
         "Wait 3\n"
         "IPageEnd 20, 0\n"
         "If @100 < 4, \"page\"\n"
         "Return\n"
         ":t\n"
         "Call \"t1\"\n"
         ":t1\n"
         "Call \"t2\"\n"
         ":t2\n"
         "Wait 1\n"
         "Jump \"t2\"\n";
}

TEST(FaultTwins, TheDeepStateGamePlaysOnTheSame) {
  TempGameDir game;
  game.Write("Graph/room.png", SolidRgbPng(8, 8, 200, 10));
  game.Write("Script/_system.qbs", DeepStateScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  std::vector<std::string> besides = {"save:1@page:2", "ring@page:2", "ring@page:3"};
  // And mid-page: a tick between the page's start and its end, picked
  // from the straight play's ticks.
  GameCopy copy(game.path());
  const TwinPlay straight = PlayGame(copy.path(), "");
  for (const DigestRecord& record : straight.digest.records) {
    if (record.at != "page" || (record.page != 2 && record.page != 3)) continue;
    const long long tick = record.tick + 1 + (record.page * 7) % 4;
    besides.push_back("ring@tick:" + std::to_string(tick));
    if (record.page == 3) besides.push_back("save:1@tick:" + std::to_string(tick));
  }
  ASSERT_EQ(besides.size(), 6u);
  for (const std::string& beside : besides) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

TEST(FaultTwins, TheSceneStateGamePlaysOnTheSame) {
  TempGameDir game;
  WriteSceneStateGame(game);
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  std::vector<std::string> besides = {"save:1@page:2", "ring@page:3"};
  // And mid-page, a tick after page 2's start and before its end.
  GameCopy copy(game.path());
  const TwinPlay straight = PlayGame(copy.path(), "");
  for (const DigestRecord& record : straight.digest.records) {
    if (record.at == "page" && record.page == 2) besides.push_back("ring@tick:" + std::to_string(record.tick + 3));
  }
  ASSERT_EQ(besides.size(), 3u);
  for (const std::string& beside : besides) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

// A two-second sound starts on page 1; page 2, where the sound device goes
// for good beside the game, waits for its end (its position back at 0) for
// at most 600 ticks, a wait that never ended counted in @62: played on the
// game's clock into nothing, the sound ends as it would have.
std::string SoundEndScript() {
  return ":s\n"
         "ILoadGbl\n"
         "Wait 80\n"  // past the start's burst of ticks
         "IPageStart 1, 0\n"
         "PcmPlay 3, \"beep\", -1, -1, 100, 100\n"
         "Wait 2\n"
         "IPageStart 2, 0\n"
         "Wait 10\n"
         "@61 = 0\n"
         ":w\n"
         "PcmGetPos 3, 60\n"
         "If @60 < 1, \"ended\"\n"
         "Wait 1\n"
         "@61 = @61 + 1\n"
         "If @61 < 600, \"w\"\n"
         "@62 = @62 + 1\n"
         ":ended\n"
         "@60 = 0\n"  // the position and the ticks it took follow the clock
         "@61 = 0\n"
         "IPageStart 3, 0\n"
         "Wait 1\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(FaultTwins, ASoundEndsWithTheSoundDeviceGoneForGood) {
  TempGameDir game;
  game.Write("Sound/beep.wav", SquareWave(2000));
  game.Write("Script/_system.qbs", SoundEndScript());
  EXPECT_EQ(TwinOf(game.path(), "sound-gone@page:2"), "");
}

struct FaultCase {
  const char* fault;
  const char* twins;  // the twins it can reach, as a gtest filter
};

constexpr char kRestoredState[] = "FaultTwins.TheRestoredStateGamePlaysOnTheSame";

constexpr char kDeepState[] = "FaultTwins.TheDeepStateGamePlaysOnTheSame";

constexpr char kSceneState[] = "FaultTwins.TheSceneStateGamePlaysOnTheSame";

constexpr std::array kFaults = {
    FaultCase{"restore-register", kRestoredState},
    FaultCase{"restore-window-colour", kRestoredState},
    FaultCase{"restore-loop-sound", kRestoredState},
    FaultCase{"restore-cursor-file", kRestoredState},
    FaultCase{"restore-alpha", kRestoredState},
    FaultCase{"restore-motion-slot", kRestoredState},
    FaultCase{"restore-schedule-row", kRestoredState},
    FaultCase{"restore-chip-emitter", kRestoredState},
    FaultCase{"restore-call-depth", kDeepState},
    FaultCase{"restore-colour-key", kDeepState},
    FaultCase{"restore-clip-table", kDeepState},
    FaultCase{"restore-high-registers", kDeepState},
    FaultCase{"restore-run-modes", kDeepState},
    FaultCase{"restore-marks-read", kDeepState},
    FaultCase{"restore-map-sprites", kSceneState},
    FaultCase{"restore-loop-sound-place", kSceneState},
    FaultCase{"restore-menu-sounds", kSceneState},
    FaultCase{"restore-music", kSceneState},
    FaultCase{"restore-popup", kSceneState},
    FaultCase{"restore-selection-menu", kSceneState},
    FaultCase{"restore-control-window", kSceneState},
    FaultCase{"restore-field-text", kSceneState},
    FaultCase{"restore-backlog", kSceneState},
    FaultCase{"restore-effect-params", kSceneState},
    FaultCase{"restore-wait-counters", kSceneState},
    FaultCase{"restore-snapshot-list", kSceneState},
    FaultCase{"drop-takes-grant", "MendedTwins.AGrantMadeAheadOfTheQueueOutlivesALoadAndARewind"},
    FaultCase{"recreation-loses-names", "MendedTwins.ADisplayReCreatedKeepsEachPicturesNamesAndMode"},
    FaultCase{"registry-ignores-folder", "MendedTwins.APictureRegisteredWithItsFolderComesBackWithALoad"},
    FaultCase{"silent-clock-stops",
              "MendedTwins.ASoundsEndComesWithoutASoundDevice:FaultTwins.ASoundEndsWithTheSoundDeviceGoneForGood"},
    FaultCase{"list-takes-repeats", "MendedTwins.ASurfaceListedOnEveryPageTakesNoRoomFromTheNext"},
};

std::string ThisProgram() {
  std::array<char, 4096> path{};
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return n > 0 ? std::string(path.data(), static_cast<size_t>(n)) : std::string();
}

// The twins' own test program, run again with the fault set for every
// program it starts: its output and whether it passed.
bool RunTwinsUnderFault(const FaultCase& c, std::string* output) {
  const std::string command = "EMAKI_FAULT=" + std::string(c.fault) + " '" + ThisProgram() +
                              "' --gtest_color=no --gtest_filter='" + c.twins + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return true;
  std::array<char, 4096> chunk{};
  for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output->append(chunk.data(), n);
  return pclose(pipe) == 0;
}

// The differences the twins found: each failure's "Which is" line, with
// the action its trace names.
std::string Differences(const std::string& output) {
  std::string found;
  for (size_t at = 0; (at = output.find("Which is: ", at)) != std::string::npos;) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at + 10, end - at - 10);
    at = end;
    if (line == "\"\"") continue;
    std::string action;
    const size_t trace = output.find("Google Test trace:\n", at);
    const size_t next = output.find("Which is: ", at);
    if (trace != std::string::npos && (next == std::string::npos || trace < next)) {
      const size_t from = output.find(": ", output.find('\n', trace) + 1);
      action = output.substr(from + 2, output.find('\n', from) - from - 2) + ": ";
    }
    found += "  " + action + line + "\n";
  }
  return found;
}

class FaultCaught : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultCaught, TurnsATwinRed) {
  const FaultCase& c = GetParam();
  std::string output;
  const bool passed = RunTwinsUnderFault(c, &output);
  ASSERT_NE(output.find("[==========]"), std::string::npos) << "the twins did not run:\n" << output;
  const std::string differences = Differences(output);
  EXPECT_FALSE(passed) << "with the fault " << c.fault << " every twin of " << c.twins << " passed";
  EXPECT_FALSE(differences.empty()) << "no twin named a field:\n" << output;
  std::printf("fault %s turns red:\n%s", c.fault, differences.c_str());
}

INSTANTIATE_TEST_SUITE_P(FaultTwins, FaultCaught, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           std::string name;
                           for (const char* p = info.param.fault; *p; ++p) name += *p == '-' ? '_' : *p;
                           return name;
                         });

}  // namespace
}  // namespace emaki::test
