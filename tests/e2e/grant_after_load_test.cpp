// A grant of background loads made ahead of the queue at the title lasts
// through a load: the loaded page drops what was queued before it, and
// takes from the grant only what those requests would have had, so a
// picture the page queues afterwards is still served. Through a slot file
// read by a second start of the real program, and through the rewind ring
// and a slot in one run.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "display/picture_loader.h"
#include "game_session.h"
#include "program_run.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Every start grants ten loads at the title. The first start saves slot 1
// on page 5 and the second loads it; each then queues slot 7 and waits for
// it (600 ticks at most: a grant wiped by the load never serves it), and
// puts what SChk said into global value 6 (first start) or 7 (second).
constexpr char kTwoStarts[] =
    ":start\n"
    "ILoadGbl\n"
    "SAsyncCtrl 1, 10\n"
    "IFileChk 1, 300\n"
    "If @301, \"resume\"\n"
    "Wait 2\n"
    "IPageStart 5, 0\n"
    "If @2500, \"queue\"\n"
    "ISave 1\n"
    ":queue\n"
    "LoadPic 7, \"p9\", 0x10000\n"
    "@61 = 0\n"
    ":wait7\n"
    "SChk 60, 7\n"
    "If @60, \"seen\"\n"
    "@61 = @61 + 1\n"
    "If @61 >= 600, \"seen\"\n"
    "Wait 1\n"
    "Jump \"wait7\"\n"
    ":seen\n"
    "If @2500, \"second\"\n"
    "IGblValSet 6, 60, 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":second\n"
    "IGblValSet 7, 60, 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 100000\n";

TEST(GrantAfterLoad, ASecondStartLoadingASaveStillServesThePagesQueuedPicture) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/p9.png", SolidRgbPng(8, 8, 9)));
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kTwoStarts)));
  ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  ASSERT_EQ(run.errors, "");
  ASSERT_EQ(SavedGlobalValue(game.path(), 6), 1) << "without a load the grant serves slot 7";
  run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(SavedGlobalValue(game.path(), 7), 1) << "after the load as well";
}

// One run: the page is stored and loaded again (a slot or the rewind
// ring), then queues slot 7; @42 once it is queued, @53 SChk of 7.
std::string OneRun(const std::string& save, const std::string& load) {
  return ":start\n"
         "SAsyncCtrl 1, 10\n"
         "Wait 2\n"
         "IPageStart 5, 0\n"
         "If @2500, \"queue\"\n" +
         save + "\n@2500 = 1\n" + load +
         "\n"
         "Wait 100000\n"
         ":queue\n"
         "LoadPic 7, \"p9\", 0x10000\n"
         "@42 = 1\n"
         ":look\n"
         "SChk 53, 7\n"
         "Wait 1\n"
         "Jump \"look\"\n";
}

// The grant of ten: nothing was queued when the page was left, so all ten
// are there after the load, and slot 7 takes one.
TEST(GrantAfterLoad, TheRingAndASlotKeepAGrantMadeAheadOfTheQueue) {
  const struct {
    const char* save;
    const char* load;
  } kWays[] = {{"ISave 1", "ILoad 1"}, {"ISave 0x800000", "ILoad 0x800000"}};
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.load);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Graph/p9.png", SolidRgbPng(8, 8, 9)));
    ASSERT_TRUE(dir.Write("Script/_system.qbs", OneRun(way.save, way.load)));
    GameSession session(dir.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(42) == 1; }, 100)) << "the page was never loaded";
    EXPECT_EQ(GetRegister(2500), 1);
    for (int round = 0; round < 20 && GetRegister(53) != 1; ++round) {
      WaitForLoaderIdle();
      ASSERT_TRUE(session.RunTicks(2));
    }
    EXPECT_EQ(GetRegister(53), 1) << "slot 7 was served";
    EXPECT_EQ(session.SurfacePixel(7, 1, 1) & 0xFFFFFF, 0x090000u);
    EXPECT_EQ(LoadQueueCount(), 0);
    EXPECT_EQ(LoadBudget(), 9);
  }
}

}  // namespace
}  // namespace emaki::test
