// The player's text smoothing setting across two starts of the program: set
// off and kept in the global save by the first, in force in the second
// after the first erase of a smoothed message window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_session.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"
#include "text/text_line.h"

namespace emaki::test {
namespace {

// Register 9 holds the smoothing setting from the global save: the first
// start turns smoothing off and saves; the second erases a window whose
// text object is drawn with the half-size effect.
constexpr char kGame[] =
    ":s\n"
    "If @9 == 0 \"second\"\n"
    "MsgSmooth 0\n"
    "ISaveGbl\n"
    "@10 = 1\n"
    "Wait 100000\n"
    ":second\n"
    "SMake 10, 400, 200, 0\n"
    "CMake 30, 10, 0, 0, 400, 200, 0, 0, 0, 30\n"
    "CExtDraw 30, 17\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    "{30 \\e}\n"
    "@11 = 1\n"
    "Wait 100000\n";

TEST(TextSmoothingGame, SmoothingOffSurvivesARestartAndAnErase) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kGame)));
  auto first = std::make_unique<GameSession>(game.path());
  ASSERT_EQ(first->Start(), 0);
  ASSERT_TRUE(first->RunUntil([] { return GetRegister(10) == 1; }, 200));
  EXPECT_EQ(GetGlobalValue(32), 0);
  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  EXPECT_EQ(GetGlobalValue(32), 0);
  EXPECT_EQ(SmoothTextOff(), 1);
  EXPECT_EQ(SmoothTextOffSetting(), 1);
  ASSERT_TRUE(second->RunUntil([] { return GetRegister(11) == 1; }, 200));
  EXPECT_EQ(GetRegister(9), 0);
  EXPECT_EQ(SmoothTextOff(), 1) << "the erase took the setting back on";
  EXPECT_EQ(SmoothTextOffSetting(), 1);
}

}  // namespace
}  // namespace emaki::test
