// A configuration screen built from a control window, played headless
// through the program's own start-up with scripted mouse clicks: the
// volume slider changes the music's master volume, the switch a global
// value, and the screen shows both.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "game_session.h"
#include "input/buttons.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/sound_config.h"
#include "ui/control_windows.h"

namespace emaki::test {
namespace {

constexpr uint32_t kBar = 0xFFFFFFFF;
constexpr uint32_t kTrack = 0xFF404040;
constexpr uint32_t kSwitchOff = 0xFF505050;
constexpr uint32_t kSwitchOn = 0xFFFFD000;
constexpr int kMusicLeft = 4;  // MasterVolumes: voice, effect, music pairs

class ConfigWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    session.emplace(EMAKI_CONFIG_WINDOW_GAME);
    ASSERT_EQ(session->Start(), 0);
    ASSERT_TRUE(session->RunUntil([] { return GetRegister(50) == 1; }, 200));
    session->RunTicks(2);
  }
  static int32_t MusicVolume() { return MasterVolumes()[kMusicLeft]; }
  std::optional<GameSession> session;
};

TEST_F(ConfigWindow, TheSliderSetsTheMusicVolume) {
  EXPECT_EQ(MusicVolume(), 60);
  EXPECT_EQ(MasterVolumes()[kMusicLeft + 1], 60);
  EXPECT_EQ(session->ShownPixel(300 + 119, 255), kBar);
  EXPECT_EQ(session->ShownPixel(300 + 121, 255), kTrack);
  // 160 pixels into the 200-pixel track: 80 %.
  session->ClickMouse(460, 258);
  session->RunTicks(2);
  EXPECT_EQ(MusicVolume(), 80);
  EXPECT_EQ(MasterVolumes()[kMusicLeft + 1], 80);
  EXPECT_EQ(session->ShownPixel(300 + 159, 255), kBar);
  EXPECT_EQ(session->ShownPixel(300 + 161, 255), kTrack);
  // Plus once, minus twice: one step each.
  session->ClickMouse(525, 260);
  session->RunTicks(2);
  EXPECT_EQ(MusicVolume(), 81);
  session->ClickMouse(275, 260);
  session->RunTicks(1);
  session->ClickMouse(275, 260);
  session->RunTicks(2);
  EXPECT_EQ(MusicVolume(), 79);
  // A click on the panel beside the items changes nothing.
  session->ClickMouse(200, 380);
  session->RunTicks(2);
  EXPECT_EQ(MusicVolume(), 79);
}

TEST_F(ConfigWindow, TheSwitchTogglesAGlobalValueAndItsLooks) {
  EXPECT_EQ(GetGlobalValue(50), 0);
  EXPECT_EQ(session->ShownPixel(330, 335), kSwitchOff);
  session->ClickMouse(330, 335);
  session->RunTicks(2);
  EXPECT_EQ(GetGlobalValue(50), 1);
  EXPECT_EQ(session->ShownPixel(330, 335), kSwitchOn);
  session->ClickMouse(330, 335);
  session->RunTicks(2);
  EXPECT_EQ(GetGlobalValue(50), 0);
  EXPECT_EQ(session->ShownPixel(330, 335), kSwitchOff);
}

// The window's own thread moves the mouse and clicks by scripted input
// while the real mouse stays where it is.
TEST_F(ConfigWindow, ADemoThreadClicksTheSwitchByScriptedInput) {
  SetRegister(60, 1);
  ASSERT_TRUE(session->RunUntil([] { return GetRegister(61) == 1; }, 200));
  session->RunTicks(2);
  EXPECT_EQ(GetGlobalValue(50), 1);
  EXPECT_EQ(GetCursorPos().x, 330);
  EXPECT_EQ(GetCursorPos().y, 335);
  EXPECT_EQ(EditCursorMove().word, 0x10001u);
  EXPECT_EQ(GetKeyCursorWord() & 0x80000000u, 0u) << "the move switch is off again";
  EXPECT_EQ(session->ShownPixel(330, 335), kSwitchOn);
}

// The real start-up wires MenuCtrl and the per-tick update: the window's
// records are what the game's script defined.
TEST_F(ConfigWindow, TheGamesWindowIsDefinedThroughTheRealStartUp) {
  const ControlWindow* w = GetControlWindow(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->words[kWinFlags], 0x1000003);
  EXPECT_EQ(w->Item(0)[kItemValues + 4], 60);
  EXPECT_EQ(w->Item(3)[kItemSurface], 7);
}

}  // namespace
}  // namespace emaki::test
