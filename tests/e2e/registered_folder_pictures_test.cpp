// A picture registered by a name with its folder is kept by a save like a
// bare one: a second start of the real program loads the slot and the
// listed surfaces hold their pictures again. A registered name longer than
// the 31 bytes the registry keeps is said once on stderr, where IFileSet
// gave it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "program_run.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// The first start loads the pictures into listed surfaces and saves slot 1
// on page 5; the second loads it, and SChk of each surface with its file
// goes into global values 6 to 9 (all 0 before the load).
constexpr char kGame[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileSet 0, \"chapter01\\sub\"\n"
    "IFileSet 1, \"bg\"\n"
    "IFileSet 2, \"chapter01/night.png\"\n"
    "IFileSet 3, \"Chapter01\\Rain\"\n"
    "ISurfSet 5\n"
    "ISurfSet 6\n"
    "ISurfSet 7\n"
    "ISurfSet 8\n"
    "IFileChk 1, 300\n"
    "If @301, \"resume\"\n"
    "LoadPic 5, \"chapter01\\sub\"\n"
    "LoadPic 6, \"bg\"\n"
    "LoadPic 7, \"chapter01\\night\"\n"
    "LoadPic 8, \"chapter01\\rain\"\n"
    "Wait 2\n"
    "IPageStart 5, 0\n"
    "If @2500, \"loaded\"\n"
    "ISave 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 10\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":loaded\n"
    "SChk 60, 5, \"chapter01\\sub\"\n"
    "SChk 61, 6, \"bg\"\n"
    "SChk 62, 7, \"chapter01/night.png\"\n"
    "SChk 63, 8, \"chapter01\\rain\"\n"
    "IGblValSet 6, 60, 4\n"
    "GameEnd 0\n"
    "Wait 100\n";

TEST(RegisteredFolderPictures, ASecondStartLoadsThePicturesOfFoldersBack) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/chapter01/sub.png", SolidRgbPng(8, 8, 1)));
  ASSERT_TRUE(game.Write("Graph/bg.png", SolidRgbPng(8, 8, 2)));
  ASSERT_TRUE(game.Write("Graph/chapter01/night.png", SolidRgbPng(8, 8, 3)));
  ASSERT_TRUE(game.Write("Graph/chapter01/rain.png", SolidRgbPng(8, 8, 4)));
  // A picture of the same name outside the folder, which a match of the
  // bare name would load instead.
  ASSERT_TRUE(game.Write("Graph/sub.png", SolidRgbPng(8, 8, 5)));
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kGame)));
  ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  ASSERT_EQ(run.errors, "");
  run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(SavedGlobalValue(game.path(), 6), 1) << "chapter01\\sub";
  EXPECT_EQ(SavedGlobalValue(game.path(), 7), 1) << "bg";
  EXPECT_EQ(SavedGlobalValue(game.path(), 8), 1) << "chapter01/night.png";
  EXPECT_EQ(SavedGlobalValue(game.path(), 9), 1) << "Chapter01\\Rain";
}

// Said once, however often the name is registered; a name of 31 bytes is
// whole and not said.
TEST(RegisteredFolderPictures, ANameLongerThanTheRegistryKeepsIsSaidOnce) {
  const std::string longName = "chapter01\\background_evening_rain";  // 33 bytes
  const std::string fits(31, 'a');
  const std::string script =
      ":start\n"
      "IFileSet 0, \"" +
      fits +
      "\"\n"
      "IFileSet 1, \"" +
      longName +
      "\"\n"
      "IFileReset -1\n"
      "IFileSet 1, \"" +
      longName +
      "\"\n"
      "Wait 2\n"
      "GameEnd 0\n"
      "Wait 100\n";
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  const ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  EXPECT_EQ(run.errors, PlaceOf(script, "IFileSet 1") +
                            "IFileSet: chapter01/background_evening_rain: longer than the 31 bytes a "
                            "registered name keeps, kept as chapter01/background_evening_ra: a save does "
                            "not bring back a file loaded by the whole name\n");
}

}  // namespace
}  // namespace emaki::test
