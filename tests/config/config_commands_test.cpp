/*
 * Runs CfgCtrl statements through the headless script runner and checks what they leave behind in
 * script registers, the configuration pages, the recorded shell calls and the text and sound
 * settings. The first operand selects a page operation or, as 0xFF00 and 0xFE00, a group of
 * sub-operations named by a later operand. A few tests call the helpers behind the command
 * directly, such as VolumeStepPercent, CopySettingRegisters and PackedFontSelection.
 */
#include "services/config_commands.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "config_fixture.h"
#include "script/command_table.h"
#include "text/font_tables.h"
#include "text/message_window.h"

namespace emaki {
namespace {

using test::ConfigTest;
using test::Recorded;

class CfgCtrlTest : public ConfigTest {};

TEST_F(CfgCtrlTest, TheFourRowsAreBound) {
  for (std::string_view name : {"GameEnd", "MsgBox", "WinMenu", "CfgCtrl"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount && row < 0; ++r)
      if (name == CommandRow(r).name) row = r;
    // The search leaves -1 when no row has the name, and that must stop the test before the row is
    // used below.
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
}

TEST_F(CfgCtrlTest, PagesStoreValuesAndTexts) {
  // Operations 1, 2 and 3 store numbers, texts and a second set of numbers into a page. Adding 16
  // gives the matching read, which takes register, page and index. Page 2 gets 10 to 25, sixteen
  // values, so index 15 reads 25.
  Run("CfgCtrl 1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25\n"
      "CfgCtrl 3, 0, -1, -2, -3\n"
      "CfgCtrl 2, 3, \"alpha\", \"beta\"\n"
      "CfgCtrl 17, 100, 2, 0\nCfgCtrl 17, 101, 2, 15\n"
      "CfgCtrl 19, 102, 0, 2\nCfgCtrl 19, 103, 0, 3\n"
      "CfgCtrl 18, 200, 3, 1\nCfgCtrl 18, 300, 3, 2");
  EXPECT_EQ(runner.Reg(100), 10);
  EXPECT_EQ(runner.Reg(101), 25);
  EXPECT_EQ(runner.Reg(102), -3);
  EXPECT_EQ(runner.Reg(103), 0);  // missing values are 0
  EXPECT_EQ(runner.Text(200), "beta");
  EXPECT_EQ(runner.Text(300), "");
  EXPECT_EQ(CfgPages()[3].texts[0], "alpha");
}

// Missing values overwrite with 0; pages, registers and indices outside
// their ranges change nothing.
TEST_F(CfgCtrlTest, OutOfRangeOperandsDoNothing) {
  // Page 1 starts full of 7. The one valid write gives it a single 9, so index 0 reads 9 and index
  // 1 reads 0, no longer 7.
  CfgPages()[1].a.fill(7);
  // Registers 600 to 602 hold 55 as a mark: a refused read must leave it there and not store 0.
  Run("@600 = 55\n@601 = 55\n@602 = 55\n"
      "CfgCtrl 1, 4, 1, 2, 3\nCfgCtrl 1, -1, 1, 2, 3\nCfgCtrl 1, 1, 9\n"
      "CfgCtrl 17, 600, 4, 0\nCfgCtrl 17, 601, 1, 16\nCfgCtrl 17, 602, 1, -1\n"
      "CfgCtrl 17, 5000, 1, 0\nCfgCtrl 17, -1, 1, 0\nCfgCtrl 17, 603, 1, 0\nCfgCtrl 17, 604, 1, 1");
  EXPECT_EQ(runner.Reg(600), 55);
  EXPECT_EQ(runner.Reg(601), 55);
  EXPECT_EQ(runner.Reg(602), 55);
  EXPECT_EQ(runner.Reg(603), 9);
  EXPECT_EQ(runner.Reg(604), 0);
  for (int p : {0, 2, 3}) EXPECT_EQ(CfgPages()[p].a[0], 0) << p;
}

TEST_F(CfgCtrlTest, FrameSkipCapFollowsItsTable) {
  const struct {
    int n;
    // Only 1, 2 and 3 have entries of their own. 0, 255 and -1 give 1, while 4 and 16 give 8, so
    // the operand is never used as the cap itself.
    int cap;
  } cases[] = {{0, 1}, {255, 1}, {-1, 1}, {1, 4}, {2, 8}, {3, 16}, {4, 8}, {16, 8}};
  for (const auto& c : cases) {
    // No case expects -100, so a cap left from the round before can't pass for a new one.
    Recorded().skipCap = -100;
    Run("CfgCtrl 0xFF00, 1, " + std::to_string(c.n));
    EXPECT_EQ(Recorded().skipCap, c.cap) << c.n;
  }
}

TEST_F(CfgCtrlTest, ScreenModeSwitchesOnlyOnAChange) {
  const struct {
    int fullScreen;
    int mode;
    int toFull;
    int toWindow;
    // The last case asks for mode 2: the flag takes the value, but neither switch is called.
    int flag;
  } cases[] = {{0, 1, 1, 0, 1}, {1, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, {0, 2, 0, 0, 2}};
  for (const auto& c : cases) {
    Recorded() = test::ShellRecord{};
    Recorded().fullScreenFlag = c.fullScreen;
    Run("CfgCtrl 0xFF00, 0, " + std::to_string(c.mode));
    EXPECT_EQ(Recorded().toFullScreen, c.toFull) << c.fullScreen << " " << c.mode;
    EXPECT_EQ(Recorded().toWindowed, c.toWindow) << c.fullScreen << " " << c.mode;
    EXPECT_EQ(Recorded().fullScreenFlag, c.flag) << c.fullScreen << " " << c.mode;
  }
}

TEST_F(CfgCtrlTest, VolumeStepsBecomePercentages) {
  // Entry s is 1000 * log2(s / 100) hundredths of a decibel, 0 is -10000.
  const struct {
    int step;
    // The percentage is (10000 + entry) / 100, rounded down. Step 50 has the entry -1000 and gives
    // 90; step 1 has about -6644 and gives 33.
    int percent;
  } cases[] = {{0, 0}, {1, 33}, {10, 66}, {25, 80}, {50, 90}, {75, 95}, {99, 99}, {100, 100}};
  for (const auto& c : cases) EXPECT_EQ(VolumeStepPercent(c.step), c.percent) << c.step;
  // Beyond the table the nearer end.
  EXPECT_EQ(VolumeStepPercent(-3), 0);
  EXPECT_EQ(VolumeStepPercent(101), 100);
  EXPECT_EQ(VolumeStepPercent(1 << 30), 100);
}

TEST_F(CfgCtrlTest, VolumeSubOpsSetRegisterAndMaster) {
  // Sub-operations 32, 33 and 34 are music, sound effect and voice, and keep the raw step in
  // registers 1, 2 and 3. The master volumes list the classes the other way round, so step 25 for
  // voice comes first, as 80.
  Run("CfgCtrl 0xFF00, 32, 50\nCfgCtrl 0xFF00, 33, 1\nCfgCtrl 0xFF00, 34, 25");
  EXPECT_EQ(runner.Reg(1), 50);
  EXPECT_EQ(runner.Reg(2), 1);
  EXPECT_EQ(runner.Reg(3), 25);
  // Voice, sound effect, music; left and right each.
  const std::array<int32_t, 6> expected = {80, 80, 33, 33, 90, 90};
  EXPECT_EQ(MasterVolumes(), expected);
}

TEST_F(CfgCtrlTest, WordSubOps) {
  // Sub-operation 17 takes "smoothing on" while the setting means "off", so the value is turned
  // round: 0 stores 1, and 5 stores 0.
  TextSmoothingOff() = 0;
  Run("CfgCtrl 0xFF00, 16, 6\nCfgCtrl 0xFF00, 17, 0\nCfgCtrl 0xFF00, 48, 0x305\nCfgCtrl 0xFF00, 64, 12\n"
      "CfgCtrl 0xFF00, 2, 3");
  EXPECT_EQ(ConfiguredFontIndex(), 6);
  EXPECT_EQ(TextSmoothingOff(), 1);
  EXPECT_EQ(SmoothTextOffSetting(), 1);  // kept for the next erase
  EXPECT_EQ(runner.Reg(23), 0x305);
  EXPECT_EQ(PageHookClasses(), 0x305);
  EXPECT_EQ(PageCycle().skipInterval, 12);
  EXPECT_EQ(runner.Reg(4), 3);
  Run("CfgCtrl 0xFF00, 17, 5");
  EXPECT_EQ(TextSmoothingOff(), 0);
  EXPECT_EQ(SmoothTextOffSetting(), 0);
}

TEST_F(CfgCtrlTest, SettingsRegistersCopyBothWays) {
  MessagePage().charWaitSettings = {30, 10};
  MessagePage().autoWaitSettings = {2000, 1500};
  MessagePage().voiceWaitBits = 0x2;
  ScriptRun().runModeFlags = kRunModeAtStart | kRunModeStopAtUnread;
  // Direction 0 copies the settings out. The eight places are two groups of four: character wait,
  // automatic wait, voice wait bit and a stop flag, first for unread text and then for choices.
  // Voice bits 0x2 therefore give 0 in the third place and 1 in the seventh.
  CopySettingRegisters(0, {100, 101, 102, 103, 104, 105, 106, 107});
  const int32_t out[] = {30, 2000, 0, 1, 10, 1500, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(runner.Reg(100 + i), out[i]) << i;

  // Non-zero is on; a negative register keeps its setting.
  const int32_t in[] = {5, 6, 9, 0, 7, 8, -4, 3};
  for (int i = 0; i < 8; ++i) SetRegister(200 + i, in[i]);
  // The -1 is a register number, so the second character wait stays 10. The -4 held in register
  // 206 is just a non-zero value and turns voice bit 1 on. kRunModeAtStart belongs to neither stop
  // flag and must survive.
  CopySettingRegisters(1, {200, 201, 202, 203, -1, 205, 206, 207});
  EXPECT_EQ(MessagePage().charWaitSettings, (std::array<int32_t, 2>{5, 10}));
  EXPECT_EQ(MessagePage().autoWaitSettings, (std::array<int32_t, 2>{6, 8}));
  EXPECT_EQ(MessagePage().voiceWaitBits, 0x3);
  EXPECT_EQ(ScriptRun().runModeFlags, kRunModeAtStart | kRunModeStopAtChoice);

  // Directions other than 0 and 1 copy nothing.
  CopySettingRegisters(2, {0, 0, 0, 0, 0, 0, 0, 0});
  CopySettingRegisters(-1, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(MessagePage().charWaitSettings, (std::array<int32_t, 2>{5, 10}));
  EXPECT_EQ(MessagePage().voiceWaitBits, 0x3);
}

TEST_F(CfgCtrlTest, EightValuesGoThroughRegisters15To22) {
  // Starting from bit 0 alone shows both changes: the third value, 0, clears it, and the seventh,
  // 1, sets bit 1.
  MessagePage().voiceWaitBits = 0x1;
  Run("CfgCtrl 0xFF00, 18, 40, 3000, 0, 1, 20, 2500, 1, 1");
  const int32_t regs[] = {40, 3000, 0, 1, 20, 2500, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(runner.Reg(15 + i), regs[i]) << i;
  EXPECT_EQ(MessagePage().charWaitSettings, (std::array<int32_t, 2>{40, 20}));
  EXPECT_EQ(MessagePage().autoWaitSettings, (std::array<int32_t, 2>{3000, 2500}));
  EXPECT_EQ(MessagePage().voiceWaitBits, 0x2);
  EXPECT_EQ(ScriptRun().runModeFlags & (kRunModeStopAtUnread | kRunModeStopAtChoice),
            kRunModeStopAtUnread | kRunModeStopAtChoice);
}

TEST_F(CfgCtrlTest, PackedFontSelection) {
  DefaultFontIndex() = 0x107;
  for (FontSizeRow& row : FontSizeTable()) row.height = -1;
  // Sub-operation 16 writes the packed word to the register; 15 is not known and leaves the 1 in
  // place.
  Run("@50 = 1\n@51 = 1\nCfgCtrl 0xFE00, 50, 16\nCfgCtrl 0xFE00, 51, 15");
  // No size in use: 0xFF for each class; byte 3 the base's low byte.
  EXPECT_EQ(static_cast<uint32_t>(runner.Reg(50)), 0x07FFFFFFu);
  EXPECT_EQ(runner.Reg(51), 1);
  // With a size in use (height 0 counts) and no face found each class gives
  // its own number.
  FontSizeTable()[4].height = 0;
  // Class 0 has the lowest byte, so own numbers 0, 1 and 2 read as 020100 below the base's 07.
  EXPECT_EQ(PackedFontSelection(), 0x07020100u);
  // With faces: the place of the matched name in the class's list, not the
  // face's place among the system's fonts.
  FontFaceList() = {FontFace{128, 1, "IPAGothic", {}}, FontFace{128, 1, "IPAMincho", {}}};
  FontSlotTable()[0].enabled = FontSlotTable()[1].enabled = 1;
  std::snprintf(FontSlotTable()[0].preferred[0], kFontNameBytes, "Serif");
  std::snprintf(FontSlotTable()[0].preferred[1], kFontNameBytes, "Sans");
  std::snprintf(FontSlotTable()[0].preferred[2], kFontNameBytes, "Mincho");
  std::snprintf(FontSlotTable()[1].preferred[0], kFontNameBytes, "Serif");
  std::snprintf(FontSlotTable()[1].preferred[1], kFontNameBytes, "Gothic");
  // Class 0 matches "Mincho" at place 2 of its list and class 1 "Gothic" at place 1, both as part
  // of a longer face name. Class 2 has no enabled slot and keeps its number 2.
  EXPECT_EQ(PackedFontSelection(), 0x07020102u);
  FontFaceList() = {};
  FontSlotTable() = {};
}

TEST_F(CfgCtrlTest, ReplayGateStopsCfgCtrl) {
  // The gate is closed before the script starts, so page writes and sub-operations alike must
  // leave the values the fixture set.
  CloseReplayGate();
  Run("CfgCtrl 0xFF00, 64, 9\nCfgCtrl 1, 0, 4\nCfgCtrl 0xFF00, 1, 3");
  EXPECT_EQ(PageCycle().skipInterval, 0);
  EXPECT_EQ(CfgPages()[0].a[0], 0);
  EXPECT_EQ(Recorded().skipCap, -100);
}

}  // namespace
}  // namespace emaki
