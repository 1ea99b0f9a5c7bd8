// The sample's configuration screen played in a small game of its own: a
// plain screen with the music, a looping sound effect and a voice playing,
// then `ExtCall "config", "run"`. The panel stands at its place; clicking
// and dragging each slider sets its engine setting and what the channels
// play; the switch flips the screen mode; the close button and the right
// mouse button give the screen back; the settings come back at the next
// start from the global save.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_table.h"
#include "files/file_access.h"
#include "game_session.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "platform/sound_device.h"
#include "sample_model.h"
#include "sample_part_game.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/sound_config.h"
#include "shell/shell_state.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "ui/control_windows.h"

namespace emaki::test {
namespace {

constexpr int kReached = 50;  // the start script's: 1 entering, 2 returned, 3 its page typed
constexpr int kStep = 705;    // the screen's: 1 the panel up, 2 closed
constexpr int kFirstSetting = 700;
constexpr int kMusicChannel = 5;
constexpr int kEffectChannel = 30;
constexpr int kVoiceChannel = 8;

// The screen beneath, the music played at 60 % through the music player,
// an effect and her voice looping at full volume; the settings stored by an
// earlier run come first, as the sample's start puts them into effect.
const char kOverTheScreen[] =
    "MPlay 5, \"bgm01\", 44100, -1, 60, 60\n"
    "PcmPlay 30, \"SEok\", 0, -1, 100, 100\n"
    "PcmPlay 8, \"01_00001\", 0, -1, 100, 100\n"
    "Wait 1\n"
    "RedrawWait\n"
    "@50 = 1\n"
    "ExtCall \"config\", \"run\"\n"
    "@50 = 2\n"
    // A page of text that sets no speed of its own.
    "SMake 10, 1440, 288, 0\n"
    "CMake 30, 10, 0, 0, 1440, 288, 40, 438, 0, 30\n"
    "CCKey 30, 0xFF00FF00\n"
    "CExtDraw 30, 17\n"
    "CShow 30, 1\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    "{30 \\e「おはよう。」}\n"
    "@50 = 3\n"
    ":idle\n"
    "Wait 1\n"
    "Jump \"idle\"\n";
const std::string kStartScript =
    std::string(":start\n") + kSampleFonts + "ExtCall \"config\", \"apply\"\n" + kPlainScreen + kOverTheScreen;

constexpr Rgb kBeneath{0x80, 0x60, 0x40};
constexpr Rgb kFrame{0xE6, 0xE6, 0xFF};
constexpr Rgb kField{0x1E, 0x28, 0x5A};
constexpr Rgb kTrack{0x40, 0x48, 0x68};
constexpr Rgb kBar{0x60, 0xA0, 0xE0};
constexpr Rgb kKnobOff{0xC8, 0xC8, 0xD0};
constexpr Rgb kKnobOn{0xFF, 0xFF, 0xFF};
constexpr Rgb kButton{0x3C, 0x4C, 0x8C};
constexpr Rgb kButtonLit{0x5A, 0x70, 0xC8};

struct Rect {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
constexpr Rect kPanel{160, 120, 480, 360};
// Slider i's track: 200 x 20 from (380, 180 + 45 i).
Rect Track(int i) { return {380, 180 + 45 * i, 200, 20}; }
constexpr Rect kSwitch{380, 360, 60, 28};
constexpr Rect kClose{500, 424, 120, 36};
// Where the labels are typed, with a margin for the halving's blend.
constexpr Rect kLabels[] = {{374, 130, 52, 28}, {182, 176, 124, 28}, {182, 221, 52, 28}, {182, 266, 76, 28},
                            {182, 311, 28, 28}, {182, 360, 76, 28},  {522, 428, 76, 28}};

struct Settings {
  std::array<int, 4> steps{52, 100, 100, 100};  // text speed, music, effects, voice
  bool fullScreen = false;
};

// The screen as the panel draws it, point by point.
Rgb Expected(int x, int y, const Settings& s, bool closeLit) {
  if (!kPanel.Holds(x, y)) return kBeneath;
  for (int i = 0; i < 4; ++i) {
    const Rect t = Track(i);
    if (t.Holds(x, y)) return x < t.x + 2 * s.steps[i] ? kBar : kTrack;
  }
  if (kSwitch.Holds(x, y)) {
    const int knobX = s.fullScreen ? 414 : 382;
    if (x >= knobX && x < knobX + 24 && y >= 362 && y < 386) return s.fullScreen ? kKnobOn : kKnobOff;
    return s.fullScreen ? kBar : kTrack;
  }
  if (kClose.Holds(x, y)) {
    if (x < 502 || x >= 618 || y < 426 || y >= 458) return kFrame;
    return closeLit ? kButtonLit : kButton;
  }
  if (x < 163 || x >= 637 || y < 123 || y >= 477) return kFrame;
  return kField;
}

// Every fifth pixel of the screen outside the labels, and the edges of
// every part.
std::vector<std::pair<int, int>> Probes() {
  std::vector<std::pair<int, int>> points;
  for (int y = 2; y < 600; y += 5)
    for (int x = 3; x < 800; x += 5) points.emplace_back(x, y);
  std::vector<Rect> parts = {kPanel, kSwitch, kClose, {163, 123, 474, 354}, {502, 426, 116, 32}};
  for (int i = 0; i < 4; ++i) parts.push_back(Track(i));
  for (const Rect& r : parts)
    for (int dx : {-1, 0}) {
      for (int dy : {-1, 0}) {
        points.emplace_back(r.x + dx, r.y + dy);
        points.emplace_back(r.x + r.w + dx, r.y + r.h + dy);
        points.emplace_back(r.x + dx, r.y + r.h + dy);
        points.emplace_back(r.x + r.w + dx, r.y + dy);
      }
    }
  std::erase_if(points, [](const std::pair<int, int>& p) {
    return std::any_of(std::begin(kLabels), std::end(kLabels),
                       [&](const Rect& r) { return r.Holds(p.first, p.second); });
  });
  return points;
}

void ExpectScreen(const GameSession& game, const Settings& s, bool closeLit) {
  int wrong = 0;
  for (auto [x, y] : Probes()) {
    const Rgb seen = ToRgb(game.ShownPixel(x, y));
    const Rgb want = Expected(x, y, s, closeLit);
    if (seen != want && ++wrong <= 5) ADD_FAILURE() << "at " << x << ", " << y << ": " << seen << " for " << want;
  }
  EXPECT_EQ(wrong, 0);
}

// A volume step's master percentage: silence at 0, else 1000 log2(step /
// 100) hundredths of a decibel above -100 dB, in percent.
int32_t StepPercent(int step) {
  if (step == 0) return 0;
  return (static_cast<int32_t>(std::lround(1000.0 * std::log2(step / 100.0))) + 10000) / 100;
}
// What a channel's buffer gets for a sound played at `own` percent under a
// master of `master` percent: hundredths of a decibel below full.
int32_t Millibels(int own, int master) { return own * master / 100 * 100 - 10000; }
int32_t ChannelVolume(int channel) {
  int32_t volume = 1, pan = 1;
  EXPECT_TRUE(platform::GetSoundBufferVolumePan(SoundTableEntry(channel).buffer, &volume, &pan)) << channel;
  return volume;
}

// Everything one settings state means for the engine, read back.
void ExpectSettings(const Settings& s) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetRegister(kFirstSetting + i), s.steps[i]) << "setting " << i;
  const int32_t wait = 100 - s.steps[0];
  EXPECT_EQ(MessagePage().charWaitSettings[0], wait);
  EXPECT_EQ(MessagePage().charWaitSettings[1], wait);
  // MasterVolumes: voice, effect, music, each left and right.
  const std::array<int32_t, 6> masters{StepPercent(s.steps[3]), StepPercent(s.steps[3]), StepPercent(s.steps[2]),
                                       StepPercent(s.steps[2]), StepPercent(s.steps[1]), StepPercent(s.steps[1])};
  EXPECT_EQ(MasterVolumes(), masters);
  EXPECT_EQ(GetRegister(1), s.steps[1]);
  EXPECT_EQ(GetRegister(2), s.steps[2]);
  EXPECT_EQ(GetRegister(3), s.steps[3]);
  EXPECT_EQ(ChannelVolume(kMusicChannel), Millibels(60, StepPercent(s.steps[1])));
  EXPECT_EQ(ChannelVolume(kEffectChannel), Millibels(100, StepPercent(s.steps[2])));
  EXPECT_EQ(ChannelVolume(kVoiceChannel), Millibels(100, StepPercent(s.steps[3])));
  EXPECT_EQ(Shell().fullScreenFlag, s.fullScreen ? 1 : 0);
  EXPECT_EQ(platform::GameWindowFullScreen(), s.fullScreen);
  EXPECT_EQ(TestGlobalFlag(kFlagStartFullScreen), s.fullScreen ? 1 : 0);
}

// The left button pressed at one point, the mouse moved to another while
// held, and let go there.
void Drag(GameSession& game, int fromX, int toX, int y) {
  MoveMouse(fromX, y);
  PushMouse(platform::InputEventKind::kMouseButtonDown, fromX, y, 0);
  game.RunTicks(3);
  MoveMouse((fromX + toX) / 2, y);
  game.RunTicks(2);
  MoveMouse(toX, y);
  game.RunTicks(3);
  PushMouse(platform::InputEventKind::kMouseButtonUp, toX, y, 0);
  game.RunTicks(3);
}
// The mouse moved to a point and the right button clicked there.
void RightClickAt(GameSession& game, int x, int y) {
  MoveMouse(x, y);
  RightClick(game, x, y);
}

// Ink in a rectangle of the labels' surface (twice the screen's size).
int LabelInk(const GameSession& game, const Rect& screen) {
  return Ink(game, 601, 2 * (screen.x - kPanel.x), 2 * (screen.y - kPanel.y), 2 * (screen.x + screen.w - kPanel.x),
             2 * (screen.y + screen.h - kPanel.y));
}

class SampleConfig : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeSamplePartGame(dir_, kStartScript)); }
  // Plays up to the panel standing, the mouse away from its items.
  static void OpenPanel(GameSession& game) {
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kStep) == 1; }, 400));
    MoveMouse(700, 560);
    ASSERT_TRUE(game.RunTicks(3));
  }
  TempGameDir dir_;
};

TEST_F(SampleConfig, ThePanelStandsOverTheScreenWithItsLabels) {
  GameSession game(dir_.path());
  OpenPanel(game);
  EXPECT_EQ(GetRegister(kReached), 1);
  ExpectSettings(Settings{});
  ExpectScreen(game, Settings{}, false);
  // Each label typed, on the panel, and nothing typed elsewhere.
  for (const Rect& label : kLabels) EXPECT_GT(LabelInk(game, label), 100) << label.x << ", " << label.y;
  EXPECT_EQ(LabelInk(game, {420, 176, 200, 170}), 0);
  // Under the mouse the close button lights.
  MoveMouse(560, 450);
  ASSERT_TRUE(game.RunTicks(3));
  ExpectScreen(game, Settings{}, true);
  EXPECT_EQ(GetRegister(kStep), 1);
}

// A click puts a slider's value where it falls, 2 pixels a step; a drag
// takes it past either end to 100 and to 0. The others stay as they are.
TEST_F(SampleConfig, EachSliderSetsItsSettingAndWhatIsHeard) {
  struct Case {
    int slider;
    int clickAt;  // pixels into the track
  };
  const Case cases[] = {{0, 150}, {1, 61}, {2, 199}, {3, 0}, {1, 120}};
  GameSession game(dir_.path());
  OpenPanel(game);
  Settings s;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slider " << c.slider << " at " << c.clickAt);
    const Rect t = Track(c.slider);
    game.ClickMouse(t.x + c.clickAt, t.y + 10);
    ASSERT_TRUE(game.RunTicks(2));
    s.steps[c.slider] = c.clickAt / 2;
    ExpectSettings(s);
    ExpectScreen(game, s, false);
  }
  for (int slider = 0; slider < 4; ++slider) {
    SCOPED_TRACE(testing::Message() << "dragging slider " << slider);
    const Rect t = Track(slider);
    Drag(game, t.x + 50, t.x + t.w + 5, t.y + 10);
    s.steps[slider] = 100;
    ExpectSettings(s);
    ExpectScreen(game, s, false);
    Drag(game, t.x + 150, t.x - 8, t.y + 10);
    s.steps[slider] = 0;
    ExpectSettings(s);
    ExpectScreen(game, s, false);
  }
  // A click on the field beside the items changes nothing.
  game.ClickMouse(300, 440);
  ASSERT_TRUE(game.RunTicks(2));
  ExpectSettings(s);
  EXPECT_EQ(GetRegister(kStep), 1);
}

// It ends in a window: a game left in full screen changes how the next one
// in this process shows its screen.
TEST_F(SampleConfig, TheSwitchFlipsTheScreenMode) {
  GameSession game(dir_.path());
  OpenPanel(game);
  Settings s;
  for (bool on : {true, false, true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    game.ClickMouse(410, 374);
    ASSERT_TRUE(game.RunTicks(3));
    s.fullScreen = on;
    EXPECT_EQ(GetRegister(704), on ? 1 : 0);
    ExpectSettings(s);
    MoveMouse(700, 560);
    ASSERT_TRUE(game.RunTicks(2));
    ExpectScreen(game, s, false);
  }
}

// The close button or the right mouse button anywhere ends the screen: the
// script goes on after the ExtCall, nothing of the panel stays, and the
// next page types at the speed set.
TEST_F(SampleConfig, ClosingGivesTheScreenBack) {
  struct Way {
    const char* name;
    bool right;
    int x, y;
  };
  for (const Way& way : {Way{"close button", false, 560, 450}, Way{"right button", true, 250, 300}}) {
    SCOPED_TRACE(way.name);
    GameSession game(dir_.path());
    OpenPanel(game);
    game.ClickMouse(Track(0).x + 180, Track(0).y + 5);
    ASSERT_TRUE(game.RunTicks(2));
    way.right ? RightClickAt(game, way.x, way.y) : game.ClickMouse(way.x, way.y);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kReached) == 3; }, 60));
    EXPECT_EQ(GetRegister(kStep), 2);
    for (int object = 600; object < 612; ++object) EXPECT_EQ(GetObject(object), nullptr) << object;
    const ControlWindow* w = GetControlWindow(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->words[kWinFlags] & 1, 0);
    ASSERT_TRUE(game.RunTicks(2));
    for (auto [x, y] : {std::pair{170, 130}, {400, 190}, {410, 374}, {560, 450}, {300, 300}, {630, 470}})
      EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), kBeneath) << x << ", " << y;
    // The setting stays after the screen has gone; the page's window types
    // at it.
    EXPECT_EQ(MessagePage().charWaitSettings[0], 10);
    const auto& windows = MessageWindowTable();
    const auto page =
        std::find_if(windows.begin(), windows.end(), [](const MessageWindow& m) { return m.textObject == 30; });
    ASSERT_NE(page, windows.end());
    EXPECT_EQ(page->textWait, 10);
  }
}

// What the player set is in the global save; the next start puts it into
// effect before the screen opens, and the screen shows it.
TEST_F(SampleConfig, TheSettingsComeBackAtTheNextStart) {
  auto first = std::make_unique<GameSession>(dir_.path());
  OpenPanel(*first);
  Settings s;
  s.steps = {20, 35, 80, 5};
  s.fullScreen = true;
  for (int slider = 0; slider < 4; ++slider) {
    first->ClickMouse(Track(slider).x + 2 * s.steps[slider], Track(slider).y + 10);
    ASSERT_TRUE(first->RunTicks(2));
  }
  first->ClickMouse(410, 374);
  ASSERT_TRUE(first->RunTicks(3));
  ExpectSettings(s);
  first->ClickMouse(560, 450);
  ASSERT_TRUE(first->RunUntil([] { return GetRegister(kReached) == 3; }, 60));
  EXPECT_EQ(GetGlobalValue(70), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetGlobalValue(71 + i), s.steps[i]);

  // The global save is written off the frame: what was queued is on disk
  // before the next start reads it.
  ASSERT_TRUE(FlushGameFileWrites());
  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  EXPECT_EQ(Shell().fullScreenFlag, 1) << "started in full screen";
  // In effect before the screen opens.
  ASSERT_TRUE(second->RunUntil([] { return GetRegister(kReached) == 1; }, 400));
  EXPECT_EQ(MessagePage().charWaitSettings[0], 80);
  EXPECT_EQ(MasterVolumes()[0], StepPercent(5));
  EXPECT_EQ(MasterVolumes()[2], StepPercent(80));
  EXPECT_EQ(MasterVolumes()[4], StepPercent(35));
  ASSERT_TRUE(second->RunUntil([] { return GetRegister(kStep) == 1; }, 100));
  MoveMouse(700, 560);
  ASSERT_TRUE(second->RunTicks(3));
  ExpectSettings(s);
  ExpectScreen(*second, s, false);
  // Back to a window: the switch started on. (The next game in this process
  // must not start from full screen.)
  second->ClickMouse(410, 374);
  ASSERT_TRUE(second->RunTicks(3));
  s.fullScreen = false;
  ExpectSettings(s);
}

}  // namespace
}  // namespace emaki::test
