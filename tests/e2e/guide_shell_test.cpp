// The guide's game shell (docs/scripting.md, "A game shell" and "The quit
// menu"), played as printed: its blocks make one game after the start-up
// of the guide's whole small game. The title's continue says there is no
// save yet, then saves appear in its load screen with their thumbnails and
// days; the in-game menu holds the page, skip, auto and their keys until
// every way of closing it; the settings take effect at once and come back
// on the next run. (The close box's answer is played in a real X display
// by guide_quit_menu_check.sh.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "files/file_access.h"
#include "game_session.h"
#include "guide_blocks.h"
#include "input/input_codes.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "platform/text_encoding.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/sound_config.h"
#include "shell/shell_state.h"
#include "shell/window_proc.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "ui/popup_menus.h"

namespace emaki::test {
namespace {

constexpr int kKeyD = 0x20;
constexpr int kKeyE = 0x12;
constexpr uint32_t kKey = 0xFF00FF00;

// The quit menu's sheet as the guide lays it out: the frame (light edge,
// dark field), the two items resting (blue) and lit (gold), on green.
Bytes QuitSheet() {
  PngLayout png;
  png.width = 300;
  png.height = 220;
  png.rows.assign(220, Bytes{});
  for (uint32_t y = 0; y < 220; ++y) {
    for (uint32_t x = 0; x < 300; ++x) {
      uint8_t r = 0, g = 255, b = 0;
      if (y < 140) {
        const bool edge = x < 3 || x >= 297 || y < 3 || y >= 137;
        r = edge ? 230 : 20, g = edge ? 230 : 30, b = edge ? 255 : 60;
      } else if (x < 220) {
        const bool lit = y >= 180;
        r = lit ? 200 : 60, g = lit ? 140 : 70, b = lit ? 50 : 130;
      }
      png.rows[y].insert(png.rows[y].end(), {r, g, b});
    }
  }
  return WritePng(png);
}

// The whole shell: the quit menu, the backlog's set-up, the title and the
// story run from the start-up on; the in-game menu's thread, the backlog,
// the slots and the settings are labels after the end.
std::string ShellScript(const std::string& startUp = "") {
  const std::vector<std::string> quit = Blocks("### The quit menu");
  const std::vector<std::string> title = Blocks("### The title");
  const std::vector<std::string> menu = Blocks("### The in-game menu");
  const std::vector<std::string> backlog = Blocks("### The backlog screen");
  const std::vector<std::string> slots = Blocks("### Save and load slots");
  const std::vector<std::string> settings = Blocks("### Settings");
  EXPECT_EQ(quit.size(), 1u);
  EXPECT_EQ(title.size(), 1u);
  EXPECT_EQ(menu.size(), 2u);
  EXPECT_EQ(backlog.size(), 2u);
  EXPECT_EQ(slots.size(), 1u);
  EXPECT_EQ(settings.size(), 1u);
  if (quit.size() != 1 || title.size() != 1 || menu.size() != 2 || backlog.size() != 2 || slots.size() != 1 ||
      settings.size() != 1)
    return {};
  return GuideGameScript(startUp + quit[0] + backlog[0] + title[0] + menu[0], "",
                         menu[1] + backlog[1] + slots[0] + settings[0]);
}

bool WriteShell(const TempGameDir& dir) {
  const std::string script = ShellScript();
  return !script.empty() && dir.Write("Script/_system.qbs", platform::Utf8ToCp932(script)) &&
         dir.Write("Graph/quit.png", QuitSheet());
}

struct Point {
  int x, y;
};
// The title's items, the in-game menu's items (save, load, backlog,
// settings, close) and the slot boxes.
Point TitleItem(int i) { return {400, 282 + 56 * i}; }
Point MenuItem(int i) { return {400, 210 + 50 * i}; }
Point SlotBox(int slot) { return {400, 165 + 130 * (slot - 1)}; }
// A slider's row: its track from x 360, 2 pixels a step.
Point SliderAt(int slider, int step) { return {360 + 2 * step, 170 + 50 * slider}; }

bool Shown(int object) {
  const ObjectRecord* o = GetObject(object);
  return o && (*o)[kVisible] > 0;
}

int Page() { return MessagePage().currentPage & 0xFFFFFFF; }

// Pixels of a surface's rectangle that are not the key colour.
int Typed(const GameSession& game, int surface, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ink += (game.SurfacePixel(surface, x, y) | 0xFF000000) != kKey ? 1 : 0;
  return ink;
}

// A doubled text surface's pixels, alpha set (typed pixels keep the
// key's alpha).
std::vector<uint32_t> Pixels(const GameSession& game, int surface) {
  std::vector<uint32_t> out;
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 1440; ++x) out.push_back(game.SurfacePixel(surface, x, y) | 0xFF000000);
  return out;
}

// The title is up and its menu waits once its labels are typed.
bool AtTheTitle(GameSession& game) {
  return game.RunUntil([] { return Shown(604); }, 400) && game.RunTicks(10) && GetRegister(99) == 0;
}

// From the title, a new game's first page waiting.
bool NewGame(GameSession& game) {
  if (!AtTheTitle(game)) return false;
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  return game.RunUntil([] { return Waits(30) && Page() == 1; }, 300);
}

bool OpenInGameMenu(GameSession& game) {
  if (!RightClick(game, 100, 100, 3)) return false;
  return game.RunUntil([] { return Shown(620); }, 10) && game.RunTicks(2);
}

// A volume step's master percentage (Text speed and the volumes, CfgCtrl).
int32_t StepPercent(int step) {
  if (step == 0) return 0;
  return (static_cast<int32_t>(std::lround(1000.0 * std::log2(step / 100.0))) + 10000) / 100;
}

// What the five settings mean for the engine.
void ExpectInEffect(const std::array<int, 5>& steps) {
  EXPECT_EQ(MessagePage().charWaitSettings[0], 100 - steps[0]);
  EXPECT_EQ(MessagePage().charWaitSettings[1], 100 - steps[0]);
  EXPECT_EQ(MessagePage().autoWaitSettings[0], 500 + 30 * steps[1]);
  EXPECT_EQ(MessagePage().autoWaitSettings[1], 500 + 30 * steps[1]);
  // MasterVolumes: voice, effect, music, each left and right.
  const std::array<int32_t, 6> masters{StepPercent(steps[4]), StepPercent(steps[4]), StepPercent(steps[3]),
                                       StepPercent(steps[3]), StepPercent(steps[2]), StepPercent(steps[2])};
  EXPECT_EQ(MasterVolumes(), masters);
}

// Continue with no save says so under the items and the title stays; new
// game then clears the title and starts the story.
TEST(GuideShell, ContinueWithoutASaveSaysSoAndNewGameStarts) {
  TempGameDir dir;
  ASSERT_TRUE(WriteShell(dir));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  // The "no save yet" line: surface 604's rows from 178 screen pixels down.
  EXPECT_EQ(Typed(game, 604, 0, 356, 480, 400), 0);
  EXPECT_GT(Typed(game, 604, 0, 0, 480, 250), 100) << "the items' labels";
  game.ClickMouse(TitleItem(1).x, TitleItem(1).y);
  ASSERT_TRUE(game.RunTicks(5));
  EXPECT_GT(Typed(game, 604, 0, 356, 480, 400), 100) << "no save yet";
  EXPECT_FALSE(Shown(640)) << "no load screen";
  EXPECT_TRUE(Shown(600));
  EXPECT_EQ(MessagePage().currentPage, -1) << "no page began";
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return Waits(30) && Page() == 1; }, 300));
  for (int object = 600; object <= 604; ++object) EXPECT_EQ(GetObject(object), nullptr) << object;
  EXPECT_EQ(GetRegister(100), 1);
}

// The in-game menu over a waiting page: a right click ends auto, the next
// opens the menu; while it is open a click, E, D and Ctrl held pass no page and start no mode, the
// page-wait mark hides; each way of closing it gives the page back its
// keys: the next click turns the page.
TEST(GuideShell, TheInGameMenuHoldsThePageUntilItCloses) {
  enum class Close { kRightClick, kItem };
  for (const Close how : {Close::kRightClick, Close::kItem}) {
    SCOPED_TRACE(how == Close::kRightClick ? "closed by a right click" : "closed by its item");
    TempGameDir dir;
    ASSERT_TRUE(WriteShell(dir));
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(NewGame(game));
    const uint32_t keysBefore = MessageKeyTable().state;
    const int32_t hideBefore = HideList().cursorHideWord;
    // D ends the first page's wait and turns auto on for the second.
    game.PressKey(kKeyD);
    ASSERT_TRUE(game.RunUntil([] { return Waits(30) && Page() == 2; }, 60));
    ASSERT_NE(ScriptRun().runModeFlags & 0x4000000, 0u) << "auto on";
    // As every click does, the first right click ends auto and is taken by
    // it; the next one opens the menu.
    ASSERT_TRUE(RightClick(game, 100, 100, 3));
    EXPECT_EQ(ScriptRun().runModeFlags & 0x4000000, 0u) << "auto ended";
    EXPECT_FALSE(Shown(620)) << "the click that ended auto opened nothing";
    ASSERT_TRUE(OpenInGameMenu(game));
    EXPECT_EQ(HideList().cursorHideWord & 0x808000, 0x808000);
    EXPECT_EQ(MessageKeyTable().state & 0x47, 0u);

    game.ClickMouse(100, 100);
    game.PressKey(kKeyE);
    game.PressKey(kKeyD);
    platform::PushInputEvent({.kind = platform::InputEventKind::kKeyDown, .code = kKeyLeftCtrl, .text = {}});
    ASSERT_TRUE(game.RunTicks(120));
    EXPECT_EQ(ScriptRun().runModeFlags & 0x4000C00, 0u) << "neither skip nor auto";
    platform::PushInputEvent({.kind = platform::InputEventKind::kKeyUp, .code = kKeyLeftCtrl, .text = {}});
    ASSERT_TRUE(game.RunTicks(3));
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(GetRegister(99), 0);
    EXPECT_TRUE(Shown(620)) << "the menu stays";

    if (how == Close::kRightClick) {
      ASSERT_TRUE(RightClick(game, 100, 100, 3));
    } else {
      game.ClickMouse(MenuItem(4).x, MenuItem(4).y);
      ASSERT_TRUE(game.RunTicks(3));
    }
    EXPECT_EQ(GetObject(620), nullptr) << "closed";
    EXPECT_EQ(MessageKeyTable().state, keysBefore);
    EXPECT_EQ(HideList().cursorHideWord, hideBefore);
    EXPECT_EQ(Page(), 2) << "the click that closed it turned no page";
    EXPECT_EQ(ScriptRun().runModeFlags & 0x4000000, 0u) << "auto stays off";
    ASSERT_TRUE(game.RunTicks(120));
    EXPECT_EQ(GetRegister(99), 0) << "the page still waits";
    game.ClickMouse(100, 100);
    EXPECT_TRUE(game.RunUntil([] { return GetRegister(99) == 1; }, 30)) << "the page keys work again";
  }
}

// The menu's backlog over day 2: the newest page first, one turn of the
// wheel back to day 1's, each as the text window typed it. A right click
// closes it and gives the menu back, still open: its close item closes it
// and the page waits still, until the next click turns it.
TEST(GuideShell, TheBacklogFromTheMenuGivesTheMenuBack) {
  TempGameDir dir;
  ASSERT_TRUE(WriteShell(dir));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(NewGame(game));
  const std::vector<uint32_t> day1 = Pixels(game, 10);
  game.ClickMouse(100, 100);
  ASSERT_TRUE(game.RunUntil([] { return Waits(30) && Page() == 2; }, 300));
  const std::vector<uint32_t> day2 = Pixels(game, 10);
  ASSERT_NE(day1, day2);
  ASSERT_TRUE(OpenInGameMenu(game));
  game.ClickMouse(MenuItem(2).x, MenuItem(2).y);
  ASSERT_TRUE(game.RunUntil([] { return Shown(661); }, 10));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(Pixels(game, 661), day2) << "the newest page";
  EXPECT_EQ(game.ShownPixel(20, 20) & 0xFFFFFF, 0x101828u) << "the panel";
  platform::PushInputEvent({.kind = platform::InputEventKind::kMouseWheel, .code = 0, .y = 1, .text = {}});
  ASSERT_TRUE(game.RunTicks(4));
  EXPECT_EQ(Pixels(game, 661), day1) << "one page back";

  ASSERT_TRUE(RightClick(game, 100, 100, 3));
  ASSERT_TRUE(game.RunTicks(5));
  EXPECT_FALSE(Shown(661)) << "the backlog closed";
  EXPECT_FALSE(Shown(660));
  EXPECT_TRUE(Shown(620)) << "the menu still open";
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(Waits(30));
  game.ClickMouse(MenuItem(4).x, MenuItem(4).y);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(GetObject(620), nullptr) << "closed by its item";
  ASSERT_TRUE(game.RunTicks(60));
  EXPECT_EQ(Page(), 2) << "the page still waits";
  EXPECT_TRUE(Waits(30));
  EXPECT_EQ(GetRegister(99), 0);
  game.ClickMouse(100, 100);
  EXPECT_TRUE(game.RunUntil([] { return GetRegister(99) == 1; }, 30)) << "the next click turns it";
}

// Saved from the in-game menu on day 1, slot 2's box shows the page's
// thumbnail and "1日目" with the time; loaded on day 2 it brings day 1
// back, with the menu working again. On the next run the title's continue
// opens the load screen with that slot, and a click there loads it.
TEST(GuideShell, SlotsSaveShowTheirPageAndLoadFromTheMenuAndTheTitle) {
  TempGameDir dir;
  ASSERT_TRUE(WriteShell(dir));
  auto first = std::make_unique<GameSession>(dir.path());
  ASSERT_EQ(first->Start(), 0);
  ASSERT_TRUE(NewGame(*first));
  ASSERT_TRUE(OpenInGameMenu(*first));
  first->ClickMouse(MenuItem(0).x, MenuItem(0).y);
  ASSERT_TRUE(first->RunUntil([] { return Shown(640); }, 10));
  ASSERT_TRUE(first->RunTicks(2));
  // The empty slots' thumbnail places are grey, their words typed.
  EXPECT_EQ(first->SurfacePixel(640, 90, 60) | 0xFF000000, 0xFF3C3C46u);
  EXPECT_EQ(RegisterText(760), platform::Utf8ToCp932("―― 空き ――"));
  first->ClickMouse(SlotBox(2).x, SlotBox(2).y);
  ASSERT_TRUE(first->RunTicks(3));
  // The day saved, then the date and time of the save.
  const std::string day = platform::Utf8ToCp932("1日目　");
  const std::string words = RegisterText(760);
  ASSERT_EQ(words.substr(0, day.size()), day) << words;
  EXPECT_TRUE(std::regex_match(words.substr(day.size()), std::regex(R"(20\d\d/\d\d/\d\d \d\d:\d\d)"))) << words;
  EXPECT_EQ(RegisterText(740), platform::Utf8ToCp932("―― 空き ――"));
  // The thumbnail, drawn at (30, 160) of the box: the screen where the
  // page began, the start-up's background (0x203040) with no trace of the
  // title. Its buttons (0x283C64) stood at screen x 280 to 520, y 260 to
  // 416: thumbnail x 42 to 78, y 39 to 62, at 6 2/3 screen pixels each.
  int titleLeft = 0;
  for (int y = 39; y <= 62; ++y)
    for (int x = 42; x <= 78; ++x) titleLeft += (first->SurfacePixel(640, 30 + x, 160 + y) & 0xFFFFFF) != 0x203040u;
  EXPECT_EQ(titleLeft, 0) << "the title's buttons in the thumbnail";
  EXPECT_EQ(first->SurfacePixel(640, 40, 160) & 0xFFFFFF, 0x203040u);
  EXPECT_EQ(first->SurfacePixel(640, 25, 160) & 0xFFFFFF, 0x283C64u);
  EXPECT_GT(Typed(*first, 641, 340, 360, 1100, 400), 100) << "the slot's words";
  RightClick(*first, 100, 100, 3);
  EXPECT_EQ(GetObject(640), nullptr) << "the slots closed";
  EXPECT_TRUE(Shown(620)) << "back in the menu";
  RightClick(*first, 100, 100, 3);
  first->ClickMouse(100, 100);
  ASSERT_TRUE(first->RunUntil([] { return Waits(30) && Page() == 2; }, 300));
  EXPECT_EQ(GetRegister(100), 2);

  ASSERT_TRUE(OpenInGameMenu(*first));
  first->ClickMouse(MenuItem(1).x, MenuItem(1).y);
  ASSERT_TRUE(first->RunUntil([] { return Shown(640); }, 10));
  first->ClickMouse(SlotBox(2).x, SlotBox(2).y);
  ASSERT_TRUE(first->RunUntil([] { return Waits(30) && Page() == 1; }, 60)) << "day 1 loaded";
  EXPECT_EQ(GetRegister(100), 1);
  for (int object : {620, 640, 641}) EXPECT_EQ(GetObject(object), nullptr) << object;
  EXPECT_EQ(MessageKeyTable().state & 0x47, 0x47u);
  EXPECT_EQ(HideList().cursorHideWord & 0x808000, 0);
  ASSERT_TRUE(OpenInGameMenu(*first)) << "the menu's thread came back";
  RightClick(*first, 100, 100, 3);
  first->ClickMouse(100, 100);
  EXPECT_TRUE(first->RunUntil([] { return Waits(30) && Page() == 2; }, 300));

  // The saves are written off the frame: what was queued is on disk
  // before the folder is copied for the next run.
  ASSERT_TRUE(FlushGameFileWrites());
  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  ASSERT_TRUE(AtTheTitle(*second));
  second->ClickMouse(TitleItem(1).x, TitleItem(1).y);
  ASSERT_TRUE(second->RunUntil([] { return Shown(640); }, 10)) << "continue opens the load screen";
  EXPECT_EQ(Typed(*second, 604, 0, 356, 480, 400), 0) << "no 'no save yet'";
  // An empty slot loads nothing.
  second->ClickMouse(SlotBox(1).x, SlotBox(1).y);
  ASSERT_TRUE(second->RunTicks(5));
  EXPECT_TRUE(Shown(640));
  second->ClickMouse(SlotBox(2).x, SlotBox(2).y);
  ASSERT_TRUE(second->RunUntil([] { return Waits(30) && Page() == 1; }, 60));
  EXPECT_EQ(GetRegister(100), 1);
  for (int object : {600, 640}) EXPECT_EQ(GetObject(object), nullptr) << object;
  EXPECT_TRUE(OpenInGameMenu(*second));
}

// The settings screen from the title: each slider set where the mouse is
// held, in effect at once, stored when it closes, in effect at the next
// start before anything is shown; a drag past the end stops at 100.
TEST(GuideShell, SettingsTakeEffectAndComeBackOnTheNextRun) {
  TempGameDir dir;
  ASSERT_TRUE(WriteShell(dir));
  auto first = std::make_unique<GameSession>(dir.path());
  ASSERT_EQ(first->Start(), 0);
  ASSERT_TRUE(AtTheTitle(*first));
  ExpectInEffect({50, 34, 100, 100, 100});
  first->ClickMouse(TitleItem(2).x, TitleItem(2).y);
  ASSERT_TRUE(first->RunUntil([] { return Shown(650); }, 10));
  ASSERT_TRUE(first->RunTicks(3));
  const std::array<int, 5> steps{20, 80, 35, 60, 5};
  for (int slider = 0; slider < 5; ++slider) {
    const Point p = SliderAt(slider, steps[slider]);
    first->ClickMouse(p.x, p.y);
    ASSERT_TRUE(first->RunTicks(2));
  }
  ExpectInEffect(steps);
  EXPECT_EQ(GetObject(653) ? (*GetObject(653))[kSrcRectWidth] : -1, 70) << "the music bar";
  // Held and dragged past the track's end.
  const Point from = SliderAt(3, 10);
  MoveMouse(from.x, from.y);
  PushMouse(platform::InputEventKind::kMouseButtonDown, from.x, from.y, 0);
  ASSERT_TRUE(first->RunTicks(3));
  MoveMouse(575, from.y);
  ASSERT_TRUE(first->RunTicks(3));
  PushMouse(platform::InputEventKind::kMouseButtonUp, 575, from.y, 0);
  ASSERT_TRUE(first->RunTicks(2));
  EXPECT_EQ(GetRegister(724), 100);
  ASSERT_TRUE(RightClick(*first, 100, 100, 3));
  EXPECT_EQ(GetObject(650), nullptr) << "closed";
  EXPECT_EQ(GetGlobalValue(70), 1);
  const std::array<int, 5> kept{20, 80, 35, 100, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetGlobalValue(71 + i), kept[static_cast<size_t>(i)]) << i;
  EXPECT_TRUE(Shown(600)) << "the title again";

  // The saves are written off the frame: what was queued is on disk
  // before the folder is copied for the next run.
  ASSERT_TRUE(FlushGameFileWrites());
  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  ASSERT_TRUE(AtTheTitle(*second));
  ExpectInEffect(kept);
  second->ClickMouse(TitleItem(2).x, TitleItem(2).y);
  ASSERT_TRUE(second->RunUntil([] { return Shown(650); }, 10));
  for (int slider = 0; slider < 5; ++slider) {
    const ObjectRecord* bar = GetObject(651 + slider);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ((*bar)[kSrcRectWidth], 2 * kept[static_cast<size_t>(slider)]) << slider;
  }
}

// The settings' full-screen switch: each click one switch, the mode kept
// in global flag 21 by the engine, and the next run started in it with the
// switch shown on. It ends in a window: a game left in full screen changes
// how the next one in this process shows its screen.
TEST(GuideShell, TheFullScreenSwitchTurnsOnceAClickAndTheNextRunStartsInIt) {
  constexpr Point kSwitch{380, 420};
  const auto expectMode = [](bool full) {
    EXPECT_EQ(Shell().fullScreenFlag, full ? 1 : 0);
    EXPECT_EQ(platform::GameWindowFullScreen(), full);
    EXPECT_EQ(TestGlobalFlag(kFlagStartFullScreen), full ? 1 : 0);
    EXPECT_EQ(Shown(657), full) << "the switch's look";
  };
  TempGameDir dir;
  ASSERT_TRUE(WriteShell(dir));
  auto first = std::make_unique<GameSession>(dir.path());
  ASSERT_EQ(first->Start(), 0);
  ASSERT_TRUE(AtTheTitle(*first));
  first->ClickMouse(TitleItem(2).x, TitleItem(2).y);
  ASSERT_TRUE(first->RunUntil([] { return Shown(650); }, 10));
  ASSERT_TRUE(first->RunTicks(3));
  expectMode(false);
  for (bool full : {true, false, true}) {
    SCOPED_TRACE(full ? "on" : "off");
    SetRegister(31, 0);
    first->ClickMouse(kSwitch.x, kSwitch.y);
    ASSERT_TRUE(first->RunTicks(10));
    expectMode(full);
    EXPECT_EQ(GetRegister(31), 1) << "switched";
  }
  ASSERT_TRUE(RightClick(*first, 100, 100, 3));
  EXPECT_EQ(GetObject(657), nullptr) << "closed";

  ASSERT_TRUE(FlushGameFileWrites());
  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  EXPECT_EQ(Shell().fullScreenFlag, 1) << "started in full screen";
  ASSERT_TRUE(AtTheTitle(*second));
  second->ClickMouse(TitleItem(2).x, TitleItem(2).y);
  ASSERT_TRUE(second->RunUntil([] { return Shown(650); }, 10));
  ASSERT_TRUE(second->RunTicks(3));
  expectMode(true);
  second->ClickMouse(kSwitch.x, kSwitch.y);
  ASSERT_TRUE(second->RunTicks(10));
  expectMode(false);
}

// The quit menu's request from a script (a title's quit item) opens it as
// the close box does; its flags make it modal and keep menus above it
// from hovering.
TEST(GuideShell, TheQuitMenuOpensOnTheScriptsRequest) {
  const std::vector<std::string> quit = Blocks("### The quit menu");
  ASSERT_EQ(quit.size(), 1u);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/quit.png", QuitSheet()));
  auto game = Play(dir, quit[0], "ExCmdCtrl -1, 19, -1, 16, 0x101\nWait 1\n");
  ASSERT_TRUE(game->RunUntil([] { return MenuOpen(1); }, 200));
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_EQ(GetRegister(99), 0) << "the script waits while it asks";
  EXPECT_EQ(game->ShownPixel(251, 231) & 0xFFFFFF, 0xE6E6FFu) << "the frame at (250, 230)";
  EXPECT_EQ(game->ShownPixel(300, 330) & 0xFFFFFF, 0x3C4682u) << "はい resting";
  MoveMouse(300, 330);
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_EQ(game->ShownPixel(300, 330) & 0xFFFFFF, 0xC88C32u) << "はい lit";
  EXPECT_EQ(game->ShownPixel(430, 330) & 0xFFFFFF, 0x3C4682u) << "いいえ resting";
  game->ClickMouse(430, 330);
  ASSERT_TRUE(game->RunUntil([] { return !MenuOpen(1); }, 10));
  EXPECT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 10)) << "no: the script goes on";
  EXPECT_FALSE(game->ended());
}

// The quit menu asked by the close box over the guide's name field: as
// printed (modal) a letter typed at it is not the field's and X cancels
// it; without the modal flag the field goes on editing, the letter and
// X's "x" go into the name, and X leaves the menu open.
TEST(GuideShell, TheQuitMenuOverANameFieldMustBeModal) {
  const std::vector<std::string> quit = Blocks("### The quit menu");
  const std::vector<std::string> name = Blocks("## Typing a name");
  ASSERT_EQ(quit.size(), 1u);
  ASSERT_EQ(name.size(), 1u);
  const std::string modal = "0x86700000", notModal = "0x84700000";
  ASSERT_NE(quit[0].find(modal), std::string::npos);
  std::string withoutModal = quit[0];
  withoutModal.replace(withoutModal.find(modal), modal.size(), notModal);
  const auto type = [](GameSession& game, int code, const char* letter) {
    platform::PushInputEvent({.kind = platform::InputEventKind::kKeyDown, .code = code, .text = {}});
    platform::PushInputEvent({.kind = platform::InputEventKind::kTextInput, .code = 0, .text = letter});
    game.RunTicks(2);
    platform::PushInputEvent({.kind = platform::InputEventKind::kKeyUp, .code = code, .text = {}});
    game.RunTicks(2);
  };
  const struct {
    const char* how;
    std::string quit;
    bool modal;
  } cases[] = {{"as printed", quit[0], true}, {"without the modal flag", withoutModal, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Graph/quit.png", QuitSheet()));
    auto game = Play(dir, c.quit + name[0]);
    ASSERT_TRUE(game->RunTicks(10));
    PostWindowMessage({WindowMessage::kSysCommand, kScClose});
    ASSERT_TRUE(game->RunUntil([] { return MenuOpen(1); }, 20));
    ASSERT_TRUE(game->RunTicks(2));
    type(*game, 0x1E, "a");
    type(*game, 0x2D, "x");
    EXPECT_EQ(MenuOpen(1), !c.modal) << "X cancels the menu";
    if (MenuOpen(1)) {
      ASSERT_TRUE(RightClick(*game, 100, 100, 3));
    }
    ASSERT_TRUE(game->RunUntil([] { return !MenuOpen(1); }, 10));
    game->PressKey(kKeyReturn);
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 50));
    EXPECT_EQ(RegisterText(300), platform::Utf8ToCp932(c.modal ? "ハル" : "ハルax"));
    EXPECT_FALSE(game->ended());
  }
}

// The guide's shipping lines, as printed, with this build's tools.
std::string ShippingLines() {
  const std::vector<std::string> shipping = Blocks("#### Shipping a finished game");
  if (shipping.size() != 1) return {};
  std::string lines = shipping[0];
  const std::string tools = "build/release/tools/";
  for (size_t at; (at = lines.find(tools)) != std::string::npos;) lines.replace(at, tools.size(), EMAKI_TOOLS_DIR "/");
  return lines;
}

// The guide's shipping lines on a game without data tables or movies, or
// with empty folders for them, or with a movie and no tables: they run
// through without a word, the finished folder holds the three packs, and
// the game plays from them with its movie found in KZ7V_Sys.fpk.
TEST(GuideShell, TheShippingLinesTakeAGameWithoutDataTablesOrMovies) {
  namespace fs = std::filesystem;
  const std::string lines = ShippingLines();
  ASSERT_FALSE(lines.empty());
  const struct {
    const char* why;
    std::vector<std::string> emptyFolders;
    bool movie;
  } cases[] = {
      {"no Dat/ nor Movie/", {}, false},
      {"empty Dat/ and Movie/", {"Dat", "Movie"}, false},
      {"a movie, no Dat/", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir source;
    ASSERT_TRUE(WriteShell(source));
    ASSERT_TRUE(source.Write("Sound/SEok.wav", PcmWav(1, 22050, 16, Pcm16(std::vector<int16_t>(2205, 0)))));
    for (const std::string& folder : c.emptyFolders) fs::create_directories(source.path() + "/" + folder);
    if (c.movie) {
      ASSERT_TRUE(source.Write("Movie/op.mpg", std::string("not played here")));
    }
    ASSERT_TRUE(source.Write("ship.sh", "set -e\n" + lines));
    EXPECT_EQ(std::system(("cd '" + source.path() + "' && sh ship.sh 2>ship.err").c_str()), 0) << lines;
    std::ifstream errors(source.path() + "/ship.err");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>()), "");
    std::vector<std::string> shipped;
    for (const fs::directory_entry& e : fs::directory_iterator(source.path() + "/ship"))
      shipped.push_back(e.path().filename().string());
    std::sort(shipped.begin(), shipped.end());
    EXPECT_EQ(shipped, (std::vector<std::string>{"KZ7V_Grp.fpk", "KZ7V_Snd.fpk", "KZ7V_Sys.fpk"}));

    // Without its `if`, the line stops as the guide says.
    if (c.movie) {
      const std::string bare = "'" EMAKI_TOOLS_DIR "/fpkpack' -o pack/dat.fpk -p Dat/ Dat/* 2>bare.err";
      EXPECT_NE(std::system(("cd '" + source.path() + "' && " + bare).c_str()), 0);
      std::ifstream bareErrors(source.path() + "/bare.err");
      const std::string said(std::istreambuf_iterator<char>(bareErrors), std::istreambuf_iterator<char>{});
      const std::string printed = "`fpkpack: Dat/*: no such\nfile (a pattern the shell matched to no file: ...)`";
      ASSERT_NE(Guide().find(printed), std::string::npos);
      EXPECT_EQ(said.rfind("fpkpack: Dat/*: no such file (a pattern the shell matched to no file: ", 0), 0u) << said;
    }

    GameSession game(source.path() + "/ship");
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(NewGame(game));
    EXPECT_EQ(FileExists("Movie\\op.mpg", true, false), c.movie);
    for (const char* folder : {"Script", "ScrBin", "Graph", "Dat", "Movie", "Sound"})
      EXPECT_FALSE(fs::exists(game.path() + "/" + folder)) << folder;
  }
}

// The shell with the guide's data table at its start, shipped by the
// guide's lines run as printed (with this build's tools): the finished
// folder holds the packs alone, and the game plays from them: the table
// read, a save written, and the backlog replaying both days, whose page
// table comes from the compiled script in the pack.
TEST(GuideShell, AGameShippedByTheGuidesLinesPlaysFromItsPacks) {
  namespace fs = std::filesystem;
  const std::string lines = ShippingLines();
  const std::vector<std::string> table = Blocks("## Data tables");
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(table.size(), 2u);
  TempGameDir source;
  const std::string script = ShellScript(table[1]);
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(source.Write("Script/_system.qbs", platform::Utf8ToCp932(script)));
  ASSERT_TRUE(source.Write("Graph/quit.png", QuitSheet()));
  ASSERT_TRUE(source.Write("Dat/shop.txt", table[0]));
  ASSERT_TRUE(source.Write("Sound/SEok.wav", PcmWav(1, 22050, 16, Pcm16(std::vector<int16_t>(2205, 0)))));
  ASSERT_TRUE(source.Write("ship.sh", "set -e\n" + lines));
  ASSERT_EQ(std::system(("cd '" + source.path() + "' && sh ship.sh").c_str()), 0) << lines;
  std::vector<std::string> shipped;
  for (const fs::directory_entry& e : fs::directory_iterator(source.path() + "/ship"))
    shipped.push_back(e.path().filename().string());
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(shipped, (std::vector<std::string>{"KZ7V_Grp.fpk", "KZ7V_Snd.fpk", "KZ7V_Sys.fpk"}));

  GameSession game(source.path() + "/ship");
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(NewGame(game));
  EXPECT_EQ(GetRegister(60), 3) << "the table's rows, from the pack";
  EXPECT_EQ(GetRegister(102), 1200);
  const std::vector<uint32_t> day1 = Pixels(game, 10);
  ASSERT_TRUE(OpenInGameMenu(game));
  game.ClickMouse(MenuItem(0).x, MenuItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return Shown(640); }, 10));
  ASSERT_TRUE(game.RunTicks(2));
  game.ClickMouse(SlotBox(1).x, SlotBox(1).y);
  ASSERT_TRUE(game.RunTicks(3));
  ASSERT_TRUE(RightClick(game, 100, 100, 3));
  ASSERT_TRUE(game.RunTicks(3));
  ASSERT_TRUE(RightClick(game, 100, 100, 3));
  ASSERT_TRUE(game.RunTicks(3));
  ASSERT_EQ(GetObject(620), nullptr) << "the menu closed";
  ASSERT_TRUE(FlushGameFileWrites());
  EXPECT_TRUE(fs::exists(game.path() + "/Save/KZ7V_s01.dat")) << "saved";
  game.ClickMouse(100, 100);
  ASSERT_TRUE(game.RunUntil([] { return Waits(30) && Page() == 2; }, 300));
  const std::vector<uint32_t> day2 = Pixels(game, 10);

  ASSERT_TRUE(OpenInGameMenu(game));
  game.ClickMouse(MenuItem(2).x, MenuItem(2).y);
  ASSERT_TRUE(game.RunUntil([] { return Shown(661); }, 10));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(Pixels(game, 661), day2) << "the newest page replayed";
  platform::PushInputEvent({.kind = platform::InputEventKind::kMouseWheel, .code = 0, .y = 1, .text = {}});
  ASSERT_TRUE(game.RunTicks(4));
  EXPECT_EQ(Pixels(game, 661), day1) << "day 1 replayed";
  for (const char* folder : {"Script", "ScrBin", "Graph", "Dat", "Sound"})
    EXPECT_FALSE(fs::exists(game.path() + "/" + folder)) << folder;
}

// The choice beneath the in-game menu as printed, after the story's two
// pages: セーブ, which lies over the sea, and then slot 1 save and choose
// nothing; the choice waits on once the menu closes and takes its own
// click. The same page with a Menu that waits instead: the click on セーブ
// chooses the sea as well.
TEST(GuideShell, AChoiceBeneathTheInGameMenuTakesNoClickMeantForIt) {
  const std::vector<std::string> choice = Blocks("### A choice beneath the in-game menu");
  ASSERT_EQ(choice.size(), 1u);
  const std::string poll =
      ":choice_wait\nCurHideGet 2050\nIf @2050 & 0xFF0000, \"choice_rest\"\nMenu 2, 60, 0x8003, 20\n"
      "If @60 >= 0, \"choice_made\"\n:choice_rest\nWait 1\nJump \"choice_wait\"\n:choice_made\n";
  ASSERT_NE(choice[0].find(poll), std::string::npos) << choice[0];
  std::string waiting = choice[0];
  waiting.replace(waiting.find(poll), poll.size(), "Menu 2, 60, 0x03, 20\n");
  for (const bool polled : {true, false}) {
    SCOPED_TRACE(polled ? "as printed" : "a Menu that waits");
    const std::vector<std::string> quit = Blocks("### The quit menu");
    const std::vector<std::string> title = Blocks("### The title");
    const std::vector<std::string> menu = Blocks("### The in-game menu");
    const std::vector<std::string> backlog = Blocks("### The backlog screen");
    const std::vector<std::string> slots = Blocks("### Save and load slots");
    const std::vector<std::string> settings = Blocks("### Settings");
    ASSERT_EQ(menu.size(), 2u);
    ASSERT_EQ(backlog.size(), 2u);
    const std::string script =
        GuideGameScript(quit[0] + backlog[0] + title[0] + menu[0] + (polled ? choice[0] : waiting), "",
                        menu[1] + backlog[1] + slots[0] + settings[0]);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(script)));
    ASSERT_TRUE(dir.Write("Graph/quit.png", QuitSheet()));
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(NewGame(game));
    game.ClickMouse(100, 100);
    ASSERT_TRUE(game.RunUntil([] { return Waits(30) && Page() == 2; }, 300));
    game.ClickMouse(100, 100);
    ASSERT_TRUE(game.RunUntil([] { return Page() == 3 && GetObject(40) != nullptr; }, 300));
    ASSERT_TRUE(game.RunTicks(5));
    ASSERT_TRUE(OpenInGameMenu(game));
    game.ClickMouse(MenuItem(0).x, MenuItem(0).y);
    ASSERT_TRUE(game.RunTicks(3));
    if (!polled) {
      EXPECT_EQ(GetObject(40), nullptr) << "the waiting Menu took the click on セーブ";
      EXPECT_EQ(GetRegister(60), 0) << "and chose the sea";
      continue;
    }
    ASSERT_TRUE(game.RunUntil([] { return Shown(640); }, 10));
    ASSERT_TRUE(game.RunTicks(2));
    game.ClickMouse(SlotBox(1).x, SlotBox(1).y);
    ASSERT_TRUE(game.RunTicks(3));
    ASSERT_TRUE(FlushGameFileWrites());
    EXPECT_TRUE(std::filesystem::exists(game.path() + "/Save/KZ7V_s01.dat")) << "saved on the choice";
    ASSERT_TRUE(RightClick(game, 100, 100, 3));
    ASSERT_TRUE(RightClick(game, 100, 100, 3));
    ASSERT_EQ(GetObject(620), nullptr) << "the menu closed";
    ASSERT_TRUE(game.RunTicks(10));
    EXPECT_NE(GetObject(40), nullptr) << "nothing chosen";
    EXPECT_EQ(Page(), 3);
    game.ClickMouse(400, 285);
    ASSERT_TRUE(game.RunUntil([] { return GetObject(40) == nullptr; }, 10)) << "its own click chooses";
    EXPECT_EQ(GetRegister(60), 1) << "the mountain";
  }
}

}  // namespace
}  // namespace emaki::test
