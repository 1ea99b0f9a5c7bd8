// A display re-creation keeps what a script reads back of its surfaces:
// SChk with the picture's file still answers 1, for a name that fits the
// surface's 31-byte stamp and one that does not, after a direct and a
// queued load, and the SMode word of a picture and of a blank surface
// stays. Through each way the program makes the display again: the
// setting of CfgCtrl 0xFF00, 0, Alt+Enter both ways, and a lost display.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "display/display.h"
#include "display/picture_loader.h"
#include "display/surface/surface_table.h"
#include "game_session.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Surfaces 5 and 6 loaded directly, 8 and 9 queued, 10 blank; modes set.
// Each time the test sets @21 the script first switches as @22 asks
// (1 full screen, 2 a window, 0 nothing), waits two ticks and reads SChk
// and SMode into @50 to @57, then counts the look in @41.
constexpr char kGame[] =
    ":s\n"
    "LoadPic 5, \"sky\"\n"
    "LoadPic 6, \"chars\\heroine_smiling_wide\"\n"
    "LoadPic 8, \"sky\", 0x10000\n"
    "LoadPic 9, \"chars\\heroine_smiling_wide\", 0x10000\n"
    "SAsyncCtrl 1, -1\n"
    "SMake 10, 8, 8\n"
    "SMode 5, 0x30, 1\n"
    "SMode 6, 0x1000, 1\n"
    "SMode 10, 0x5, 1\n"
    ":loads\n"
    "SAsyncCtrl 2, 60, 8\n"
    "SAsyncCtrl 2, 61, 9\n"
    "If @60 + @61 == 2, \"hold\"\n"
    "Wait 1\n"
    "Jump \"loads\"\n"
    ":hold\n"
    "@40 = 1\n"
    "If @21, \"go\"\n"
    "Wait 1\n"
    "Jump \"hold\"\n"
    ":go\n"
    "@21 = 0\n"
    "If @22 == 1, \"full\"\n"
    "If @22 == 2, \"windowed\"\n"
    "Jump \"look\"\n"
    ":full\n"
    "CfgCtrl 0xFF00, 0, 1\n"
    "Jump \"look\"\n"
    ":windowed\n"
    "CfgCtrl 0xFF00, 0, 0\n"
    ":look\n"
    "Wait 2\n"
    "SChk 50, 5, \"sky\"\n"
    "SChk 51, 6, \"chars\\heroine_smiling_wide\"\n"
    "SChk 52, 8, \"sky\"\n"
    "SChk 53, 9, \"chars\\heroine_smiling_wide\"\n"
    "SMode 5, 54, -1\n"
    "SMode 6, 55, -1\n"
    "SMode 10, 56, -1\n"
    "SChk 57, 10\n"
    "@41 = @41 + 1\n"
    "Jump \"hold\"\n";

struct Seen {
  int32_t r[8];
  bool operator==(const Seen&) const = default;
};

Seen Read() {
  Seen seen{};
  for (int i = 0; i < 8; ++i) seen.r[i] = GetRegister(50 + i);
  return seen;
}

std::string Shown(const Seen& s) {
  std::string text;
  for (int32_t v : s.r) text += std::to_string(v) + " ";
  return text;
}

void PushKey(int code, bool down) {
  platform::InputEvent event;
  event.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
  event.code = code;
  platform::PushInputEvent(event);
}

TEST(NamesAfterRecreation, SChkWithAFileAndTheModeWordAnswerAsBefore) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/sky.png", SolidRgbPng(8, 8, 100)));
  ASSERT_TRUE(dir.Write("Graph/chars/heroine_smiling_wide.png", SolidRgbPng(8, 8, 200)));
  ASSERT_TRUE(dir.Write("Script/_system.qbs", std::string(kGame)));
  GameSession session(dir.path());
  ASSERT_EQ(session.Start(), 0);
  for (int round = 0; round < 40 && GetRegister(40) != 1; ++round) {
    WaitForLoaderIdle();
    ASSERT_TRUE(session.RunTicks(2));
  }
  ASSERT_EQ(GetRegister(40), 1) << "the queued loads never ended";
  int looks = 0;
  const auto look = [&](int32_t how) {
    SetRegister(22, how);
    SetRegister(21, 1);
    ++looks;
    return session.RunUntil([&] { return GetRegister(41) == looks; }, 60);
  };
  ASSERT_TRUE(look(0));
  const Seen before = Read();
  EXPECT_EQ(before, (Seen{{1, 1, 1, 1, 0x30, 0x1000, 0x5, 1}})) << Shown(before);
  const std::string stamps[] = {SurfaceName(5), SurfaceName(6), SurfaceName(8), SurfaceName(9)};

  const struct {
    const char* way;
    std::function<bool()> recreate;  // true when the display was made again
  } kWays[] = {
      {"CfgCtrl 0xFF00, 0, 1", [&] { return look(1) && platform::GameWindowFullScreen(); }},
      {"CfgCtrl 0xFF00, 0, 0", [&] { return look(2) && !platform::GameWindowFullScreen(); }},
      {"Alt+Enter",
       [&] {
         PushKey(0xB8, true);
         PushKey(0x1C, true);
         const bool ran = session.RunTicks(3);
         PushKey(0x1C, false);
         PushKey(0xB8, false);
         return ran && session.RunTicks(3) && platform::GameWindowFullScreen() && look(0);
       }},
      {"Alt+Enter back",
       [&] {
         PushKey(0xB8, true);
         PushKey(0x1C, true);
         const bool ran = session.RunTicks(3);
         PushKey(0x1C, false);
         PushKey(0xB8, false);
         return ran && session.RunTicks(3) && !platform::GameWindowFullScreen() && look(0);
       }},
      {"the display lost",
       [&] {
         DisplayLost() = 1;
         return session.RunTicks(2) && DisplayLost() == 0 && look(0);
       }},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.way);
    ASSERT_TRUE(way.recreate());
    const Seen after = Read();
    EXPECT_EQ(after, before) << Shown(after);
    EXPECT_EQ(SurfaceName(5), stamps[0]);
    EXPECT_EQ(SurfaceName(6), stamps[1]);
    EXPECT_EQ(SurfaceName(8), stamps[2]);
    EXPECT_EQ(SurfaceName(9), stamps[3]);
    EXPECT_EQ(session.SurfacePixel(6, 1, 1) & 0xFFFFFF, 200u << 16) << "the pixels came back";
  }
}

}  // namespace
}  // namespace emaki::test
