// Two scripts whose names differ only after a dot ("day1" and "day1.5", a
// day between two others), through the real program and the real
// compiler: each call runs its own script's code, each keeps its own
// compiled file, and a save taken while a thread runs in day1.5 brings
// that thread back in day1.5 in a new start of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kEnded = 32;

// The same code in both, but for the number each leaves: a thread brought
// back in the wrong script runs at the same place and says so.
std::string Day(int number) {
  const std::string n = std::to_string(number);
  return ":go\n@205 = " + n +
         "\nReturn\n"
         ":enter\nCMake 3, 5, 0, 0, 8, 8, 0, 0, 0, 10\nCAnime 3, \"t\"\nReturn\n"
         ":t\n@2506 = " +
         n + "\nWait 1\nJump \"t\"\n";
}

// A first start calls day1.5, day1 and day1.5 again, then saves a page
// while object 3 runs in day1.5. A second start loads it and looks at what
// the thread does after the load (registers from 2500 up are not saved),
// and saves into slot 2 when it is right.
const std::string kSystem =
    ":s\n"
    "IChrSet 3\n"
    "IFileChk 1, 300\n"
    "If @301, \"resume\"\n"
    "ExtCall \"day1.5\", \"go\"\n"
    "If @205 != 15, \"wrong\"\n"
    "ExtCall \"day1\", \"go\"\n"
    "If @205 != 1, \"wrong\"\n"
    "ExtCall \"day1.5.qbs\", \"go\"\n"
    "If @205 != 15, \"wrong\"\n"
    "ExtCall \"day1.5\", \"enter\"\n"
    "Wait 2\n"
    "IPageStart 5, 0\n"
    "If @2500, \"after_load\"\n"
    "ISave 1\n"
    "IPageEnd 0, 0\n"
    "@10 = 1\nWait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 100000\n"
    ":after_load\n"
    "@2506 = 0\n"
    "Wait 3\n"
    "If @2506 != 15, \"wrong\"\n"
    "ISave 2\n"
    "@10 = 1\nWait 100\n"
    ":wrong\n"
    "ExtJump \"_system\", \"a_day_ran_the_code_of_another\"\n"
    "@10 = 1\nWait 100\n";

bool WriteSources(const TempGameDir& game) {
  return game.Write("Script/_system.qbs", kSystem) && game.Write("Script/day1.qbs", Day(1)) &&
         game.Write("Script/day1.5.qbs", Day(15));
}

void PlayBothStarts(const TempGameDir& game) {
  const ProgramRun first = RunProgram(game.path(), {});
  EXPECT_EQ(first.status, kEnded) << first.errors;
  EXPECT_EQ(first.errors, "");
  ASSERT_TRUE(std::filesystem::exists(game / "ScrBin/day1.qbx"));
  ASSERT_TRUE(std::filesystem::exists(game / "ScrBin/day1.5.qbx"));
  ASSERT_TRUE(std::filesystem::exists(game / "Save/KZ7V_s01.dat"));
  const ProgramRun second = RunProgram(game.path(), {});
  EXPECT_EQ(second.status, kEnded) << second.errors;
  EXPECT_EQ(second.errors, "");
  // Saved again only by the start that loaded the page.
  EXPECT_TRUE(std::filesystem::exists(game / "Save/KZ7V_s02.dat"));
}

// Loose sources: the program compiles each and keeps its compiled file,
// which the second start reads.
TEST(DottedScriptNamesProgram, EachDayRunsItsOwnCodeFromItsSourcesAndAfterALoad) {
  TempGameDir game;
  ASSERT_TRUE(WriteSources(game));
  PlayBothStarts(game);
}

// Compiled by qbsc into ScrBin and shipped without the sources.
TEST(DottedScriptNamesProgram, EachDayRunsItsOwnCodeCompiledByQbscAndAfterALoad) {
  TempGameDir game;
  ASSERT_TRUE(WriteSources(game));
  const std::string command = "cd '" + game.path() + "' && '" EMAKI_TOOLS_DIR "/qbsc' -o ScrBin/ Script/*.qbs";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove_all(game / "Script");
  PlayBothStarts(game);
}

}  // namespace
}  // namespace emaki::test
