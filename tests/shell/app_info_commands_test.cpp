// GetAppInfo and SetAppInfo run by a started game's start script.
#include "files/game_settings.h"
#include "script/register_file.h"
#include "shell/message_loop.h"
#include "shell_fixture.h"

namespace emaki {
namespace {

using test::ShellTest;

class AppInfoCommands : public ShellTest {
 protected:
  // Starts with `body` in the start script, then runs the first frame.
  void Run(const std::string& body) {
    ASSERT_EQ(Start(":s\n" + body + "\n@99 = 1\nWait 100000\n"), 0);
    for (int turn = 0; turn < 100 && GetRegister(99) != 1; ++turn) {
      ASSERT_TRUE(RunLoopTurn());
      platform::AdvanceManualClock(1);
    }
    ASSERT_EQ(GetRegister(99), 1);
  }
  static std::string Text(int r) { return RegisterText(r); }
};

// Four bytes a register: a size of n registers keeps 4n - 1 bytes, one less
// when the last kept byte would be the first half of a character.
TEST_F(AppInfoCommands, GetAppInfoCutsTextsToTheRegisters) {
  Run("RegSetStr 300, 8, \"abcdefghi\"\nSetAppInfo 512, 300\nRegSetStr 310, 8, \"abcdef\x82\xa0i\"\nSetAppInfo 513, "
      "310\n"
      "GetAppInfo 100, 2, 512\nGetAppInfo 110, 2, 513\nGetAppInfo 120, 3, 512\nGetAppInfo 130, 8, 0\n"
      "GetAppInfo 140, 1, 258\nGetAppInfo 150, 1, 259\n"
      "@160 = 7\nGetAppInfo 160, 2, 12345\nGetAppInfo 160, 0, 512\nGetAppInfo -1, 2, 512\n"
      "@170 = 7\nGetAppInfo 170, 1, 4608\n@171 = 7\nGetAppInfo 171, 1, 1027");
  EXPECT_EQ(Text(100), "abcdefg");
  EXPECT_EQ(Text(110), "abcdef");
  EXPECT_EQ(Text(120), "abcdefghi");
  EXPECT_EQ(Text(130), kBuiltInTitle);
  EXPECT_EQ(GetRegister(140), 1);
  EXPECT_EQ(GetRegister(150), 0);
  // An unknown key or no room stores nothing.
  EXPECT_EQ(GetRegister(160), 7);
  // The data directory and the last free int are keys, empty and 0.
  EXPECT_EQ(GetRegister(170), 0);
  EXPECT_EQ(GetRegister(171), 0);
}

TEST_F(AppInfoCommands, SetAppInfoChangesTheCaptionAtOnce) {
  // "タイトル" in Shift-JIS, and as the window shows it.
  Run("RegSetStr 300, 8, \"\x83^\x83"
      "C\x83g\x83\x8b\"\nSetAppInfo 0, 300\n@400 = 5\nSetAppInfo 258, 400\n"
      "SetAppInfo 99999, 300");
  EXPECT_EQ(GetAppInfoText(0),
            "\x83^\x83"
            "C\x83g\x83\x8b");
  EXPECT_EQ(platform::GameWindowCaption(), "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB");
  EXPECT_EQ(GetAppInfoInt(258), 5);
  // The product title stays the built-in one.
  EXPECT_EQ(GetAppInfoText(257), kBuiltInTitle);
}

}  // namespace
}  // namespace emaki
