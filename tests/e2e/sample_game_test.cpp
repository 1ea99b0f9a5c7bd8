// The bundled sample game played through from start-up to its end: after
// each step the shown image is checked at sample points against pictures
// and blends computed here, the message window's cells against what was
// typed, and the script's step register against the clicks and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "game_session.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/music_channel.h"
#include "services/pcm_channels.h"
#include "shell/window_proc.h"
#include "text/message_window.h"
#include "ui/popup_menus.h"

namespace emaki::test {
namespace {

// The menus' frames (200 wide) and items (160x40, 20 right of the frame
// and 20, 70, 120 ... below its top), as the generator draws them.
struct MenuLayout {
  int x, y, height, items;
};
Rgb MenuFrame(const MenuLayout& menu, int x, int y) {
  if (x < 3 || x >= 197 || y < 3 || y >= menu.height - 3) return {230, 230, 255};
  return {30, 40, 90};
}
constexpr Rgb kItemBar{60, 70, 130};
constexpr Rgb kItemLit{200, 140, 50};
constexpr MenuLayout kTitleMenu{300, 375, 220, 4};
constexpr MenuLayout kQuitMenu{300, 240, 120, 2};
// The title menu's items' centres: start, load, configuration, quit.
constexpr std::pair<int, int> kTitleStart{400, 415}, kTitleLoad{400, 465}, kTitleConfig{400, 515}, kTitleQuit{400, 565};

// White pixels shown in a box.
int WhiteShown(const GameSession& game, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += (game.ShownPixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
  return count;
}

// A menu's frame corners and its items' corners (clear of their labels and
// marks), the item `lit` lit; `behind` is what is shown around the frame.
void ExpectMenu(const GameSession& game, const MenuLayout& menu, int lit, Rgb (*behind)(int, int)) {
  const int mx = menu.x, my = menu.y, bottom = menu.height - 1;
  for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, bottom}, {199, bottom}, {10, 60}})
    EXPECT_EQ(ToRgb(game.ShownPixel(mx + x, my + y)), MenuFrame(menu, x, y)) << x << ", " << y;
  EXPECT_EQ(ToRgb(game.ShownPixel(mx - 1, my)), behind(mx - 1, my));
  EXPECT_EQ(ToRgb(game.ShownPixel(mx + 200, my + bottom)), behind(mx + 200, my + bottom));
  for (int j = 0; j < menu.items; ++j) {
    const int x = mx + 20, y = my + 20 + 50 * j;
    const Rgb want = j == lit ? kItemLit : kItemBar;
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), want) << "item " << j;
    EXPECT_EQ(ToRgb(game.ShownPixel(x + 159, y + 39)), want) << "item " << j;
    EXPECT_EQ(ToRgb(game.ShownPixel(x - 1, y)), MenuFrame(menu, 19, 20 + 50 * j)) << "item " << j;
  }
}

// Her face at (668, 440), a 96 x 96 portrait framed in light blue: brown
// hair, dark eyes 10 either side of x 48 at y 50; face 0 smiles (a dark arc
// 8 to 10 below y 62), face 1 is surprised (a dark mouth of radius 4 at
// y 68).
void ExpectFace(const GameSession& game, int face) {
  constexpr Rgb kSkin{240, 200, 170}, kDark{40, 30, 30};
  const struct {
    int x, y;
    Rgb want;
  } points[] = {{0, 0, {230, 230, 255}},
                {95, 95, {230, 230, 255}},
                {5, 5, {120, 90, 140}},
                {48, 30, {90, 50, 40}},
                {38, 50, kDark},
                {58, 50, kDark},
                {48, 52, kSkin},
                {48, 68, face ? kDark : kSkin},
                {55, 69, face ? kSkin : kDark}};
  for (const auto& p : points)
    EXPECT_EQ(ToRgb(game.ShownPixel(668 + p.x, 440 + p.y)), p.want) << "face " << face << " at " << p.x << ", " << p.y;
}

// A click on one of the window's buttons, and two ticks for its work.
bool ClickButton(GameSession& game, int x, int y) {
  game.ClickMouse(x, y);
  return game.RunTicks(2);
}

// From the start: the title's start item, the naming screen's default name,
// and the first page; false when the game does not get there.
bool ReachFirstPage(GameSession& game) {
  if (!game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600) || !game.RunTicks(1)) return false;
  game.ClickMouse(kTitleStart.first, kTitleStart.second);
  if (!game.RunUntil([] { return Step() == 7; }, 200) || !game.RunTicks(2)) return false;
  game.PressKey(kKeyReturn);
  return game.RunUntil([] { return Step() == 3; }, 100);
}

TEST(SampleGame, PlaysThroughFromTitleToEnd) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);

  // The title fades in from black: half way, every lane is halved.
  ASSERT_TRUE(game.RunUntil([] { return Step() == 1 && GetRegister(51) == 128; }, 400));
  ASSERT_TRUE(game.RunTicks(0));
  for (auto [x, y] : {std::pair{0, 0}, {100, 450}, {650, 120}, {400, 300}}) {
    const Rgb t = Title(x, y);
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), (Rgb{Weigh(t.r, 128), Weigh(t.g, 128), Weigh(t.b, 128)})) << x << ", " << y;
  }
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2; }, 100));
  ASSERT_TRUE(game.RunTicks(1));
  for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {100, 450}, {650, 120}, {400, 300}, {300, 300}}) {
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), Title(x, y)) << x << ", " << y;
  }
  // The title menu opens below the disc, its labels typed in white over its
  // items; the item under the mouse lights, and the menu holds the title.
  ASSERT_TRUE(game.RunUntil([] { return MenuOpen(2); }, 20));
  MoveMouse(20, 20);
  ASSERT_TRUE(game.RunTicks(2));
  ExpectMenu(game, kTitleMenu, -1, Title);
  EXPECT_GT(WhiteShown(game, 340, 405, 460, 429), 60) << "はじめから";
  EXPECT_GT(WhiteShown(game, 340, 455, 460, 479), 60) << "つづきから";
  EXPECT_GT(WhiteShown(game, 376, 505, 424, 529), 30) << "設定";
  EXPECT_GT(WhiteShown(game, 364, 555, 436, 579), 30) << "おわる";
  EXPECT_EQ(WhiteShown(game, 320, 436, 480, 444), 0);
  MoveMouse(kTitleLoad.first, kTitleLoad.second);
  ASSERT_TRUE(game.RunTicks(2));
  ExpectMenu(game, kTitleMenu, 1, Title);
  MoveMouse(kTitleStart.first, kTitleStart.second);
  ASSERT_TRUE(game.RunTicks(120));
  ExpectMenu(game, kTitleMenu, 0, Title);
  EXPECT_EQ(Step(), 2);
  game.ClickMouse(kTitleStart.first, kTitleStart.second);

  // Then the player's name, on black: the question and how to answer typed
  // below an empty framed field; what the input method commits shows in it,
  // and Return takes it.
  ASSERT_TRUE(game.RunUntil([] { return Step() == 7; }, 200));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ToRgb(game.ShownPixel(150, 340)), (Rgb{230, 230, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(649, 399)), (Rgb{230, 230, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(152, 342)), (Rgb{30, 40, 90}));
  EXPECT_EQ(ToRgb(game.ShownPixel(149, 340)), (Rgb{0, 0, 0}));
  EXPECT_EQ(ToRgb(game.ShownPixel(100, 100)), (Rgb{0, 0, 0}));
  EXPECT_GT(WhiteShown(game, 304, 452, 496, 476), 100) << "あなたの名前は？";
  EXPECT_GT(WhiteShown(game, 232, 488, 568, 512), 100);
  // Empty, but for the caret at its start (2 pixels wide, when shown).
  EXPECT_EQ(WhiteShown(game, 162, 346, 640, 394), 0) << "the field starts empty";
  platform::InputEvent typed;
  typed.kind = platform::InputEventKind::kTextInput;
  typed.text = "太郎";
  platform::PushInputEvent(typed);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_GT(WhiteShown(game, 160, 346, 208, 394), 30) << "the name in the field";
  EXPECT_EQ(WhiteShown(game, 210, 346, 640, 394), 0);
  game.PressKey(kKeyReturn);
  EXPECT_EQ(GetRegister(56), 16) << "Return ended the input";
  ASSERT_TRUE(game.RunUntil([] { return Step() == 3; }, 100));
  EXPECT_STREQ(RegisterText(300), "\x91\xBE\x98\x59");  // 太郎 in Shift-JIS

  // The room: exactly the composite at the wall, the window, the floor, the
  // girl's head, dress and the transparent corner of her picture, the
  // frame's border and its see-through inside, the plate.
  // The title first breaks up into tiles and the room comes into focus.
  ASSERT_TRUE(game.RunUntil([] { return Step() == 3; }, 100));
  ASSERT_TRUE(game.RunTicks(2));
  const std::pair<int, int> points[] = {{100, 100}, {524, 150}, {600, 150}, {10, 500},  {790, 595},
                                        {400, 140}, {330, 300}, {290, 70},  {329, 260}, {330, 260},
                                        {22, 500},  {600, 500}, {700, 560}, {41, 400},  {200, 430}};
  for (auto [x, y] : points) EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), RoomScene(x, y)) << x << ", " << y;

  // The room's loop is the music, from the loose Ogg on channel 5 (so the
  // music volume governs it); the packed "ok" sound that start-up loaded
  // plays in channel 30.
  EXPECT_EQ(MusicRecord().path, "Sound\\bgm01.ogg");
  EXPECT_EQ(MusicCurrentChannel(), 5);
  ASSERT_GT(MusicRecord().format, 0);
  EXPECT_EQ(PcmChannelRecord(30)->format, 3);
  // After each pass the loop goes back to 1 s in, to its end.
  EXPECT_EQ(MusicRecord().params[static_cast<size_t>(MusicRecord().format)].loopStart, 44100);
  EXPECT_EQ(MusicRecord().params[static_cast<size_t>(MusicRecord().format)].loopEnd, -1);

  // The name on the plate came at once; the words come one by one.
  EXPECT_GT(Ink(game, kNameSurface, 16, 0, 96, 64), 40);
  EXPECT_EQ(Ink(game, kNameSurface, 100, 0, 400, 64), 0);
  ASSERT_TRUE(game.RunTicks(6));
  const int early = TypedCells(game, 0);
  // Her voice speaks the line on channel 8, once, at full volume.
  ASSERT_NE(PcmChannelRecord(8), nullptr);
  EXPECT_EQ(PcmChannelRecord(8)->name, "Sound\\01_00001.WAV");
  EXPECT_EQ(PcmChannelRecord(8)->format, 3);
  EXPECT_EQ(PcmChannelRecord(8)->params[3].loopStart, -1);
  EXPECT_EQ(PcmChannelRecord(8)->params[3].left, 100);
  EXPECT_GE(early, 1);
  EXPECT_LT(early, 19);
  EXPECT_TRUE(EmptyFrom(game, 0, early));
  ASSERT_TRUE(game.RunTicks(12));
  const int later = TypedCells(game, 0);
  EXPECT_GT(later, early);
  EXPECT_TRUE(EmptyFrom(game, 0, later));

  // The whole first page: 19 cells on the first line, 12 on the second, the
  // reading above 空 (cell 9) alone, 青い (cells 14 and 15) alone in gold.
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400));
  EXPECT_EQ(TypedCells(game, 0), 19);
  EXPECT_TRUE(EmptyFrom(game, 0, 19));
  EXPECT_EQ(TypedCells(game, 1), 12);
  EXPECT_TRUE(EmptyFrom(game, 1, 12));
  EXPECT_GT(Ink(game, kTextSurface, 9 * kCell, 0, 10 * kCell, kLineTop[0]), 0);
  EXPECT_EQ(Ink(game, kTextSurface, 0, 0, 9 * kCell, kLineTop[0]), 0);
  EXPECT_EQ(Ink(game, kTextSurface, 10 * kCell, 0, kTextWidth, kLineTop[0]), 0);
  EXPECT_GT(InkOf(game, 0xFFFFC040, 14 * kCell, kLineTop[0], 16 * kCell, kLineTop[0] + kCell), 20);
  EXPECT_EQ(InkOf(game, 0xFFFFC040, 0, kLineTop[0], 14 * kCell, kTextHeight), 0);
  EXPECT_EQ(InkOf(game, 0xFFFFC040, 16 * kCell, 0, kTextWidth, kTextHeight), 0);
  EXPECT_GT(InkOf(game, 0xFFFFFFFF, 0, kLineTop[0], 14 * kCell, kLineTop[0] + kCell), 100);
  ExpectFace(game, 0);

  // The page-wait mark: the cursor sheet's triangle, white inside, where the
  // second line stopped, bobbing by four pixels.
  const MessageWindow& window = MessageWindowTable()[0];
  EXPECT_EQ(window.waitMarkX, 40 + 4 + window.penX / 2);
  EXPECT_EQ(window.waitMarkY, 438 + window.penY / 2);
  Rgb tip[2];
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(game.RunTicks(frame == 0 ? 1 : 20));
    EXPECT_EQ(ToRgb(game.ShownPixel(window.waitMarkX, window.waitMarkY + 14)), (Rgb{255, 255, 255})) << frame;
    tip[frame] = ToRgb(game.ShownPixel(window.waitMarkX, window.waitMarkY + 9));
  }
  EXPECT_EQ(tip[0], (Rgb{255, 255, 255}));
  EXPECT_NE(tip[1], tip[0]);

  // The page waits for a click.
  ASSERT_TRUE(game.RunTicks(60));
  EXPECT_EQ(Step(), 3);
  game.ClickMouse(400, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 10));

  // Her question and its two answers, each on a line of its own: the
  // answers from the second cell, the bar beneath the one under the mouse
  // shown (its left edge, clear of the words), the other not.
  ASSERT_TRUE(game.RunUntil(
      [&] { return CellInk(game, 1, 12) > 0 && Ink(game, kTextSurface, 12 * kCell, 172, 13 * kCell, 220) > 0; }, 400));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(TypedCells(game, 0), 9);
  EXPECT_TRUE(EmptyFrom(game, 0, 9));
  EXPECT_EQ(CellInk(game, 1, 0), 0);
  EXPECT_TRUE(EmptyFrom(game, 1, 13));
  EXPECT_EQ(Ink(game, kTextSurface, 0, 172, kCell, 220), 0);
  EXPECT_EQ(Ink(game, kTextSurface, 13 * kCell, 172, kTextWidth, 220), 0);
  MoveMouse(200, 538);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ToRgb(game.ShownPixel(58, 522)), (Rgb{32, 128, 96}));
  EXPECT_EQ(ToRgb(game.ShownPixel(395, 553)), (Rgb{32, 128, 96}));
  EXPECT_EQ(ToRgb(game.ShownPixel(58, 486)), RoomScene(58, 486));
  MoveMouse(200, 500);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ToRgb(game.ShownPixel(58, 486)), (Rgb{128, 96, 32}));
  EXPECT_EQ(ToRgb(game.ShownPixel(58, 522)), RoomScene(58, 522));
  // The second answer: the snow.
  game.ClickMouse(200, 538);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 10));
  EXPECT_EQ(GetRegister(54), 1);

  // Her second picture cross-fades in: the screen captured at the fade's
  // start (the first page) over the new one, at the fade's alpha, each lane
  // weighted as the renderer weighs constant alpha.
  ASSERT_TRUE(game.RunUntil([] { return GetObject(1493) != nullptr; }, 20));
  // Points above the message window, which held the first page's text.
  const std::pair<int, int> fadePoints[] = {{100, 100}, {600, 150}, {524, 150}, {330, 300},
                                            {400, 140}, {400, 220}, {290, 70},  {460, 380}};
  int lastAlpha = 256;
  // A fade of 30 ticks has the alpha (30 - t) * 255 / 30 in its tick t.
  const auto isFadeAlpha = [](int e) {
    for (int t = 1; t <= 30; ++t)
      if ((30 - t) * 255 / 30 == e) return true;
    return false;
  };
  for (int tick = 0; tick < 2; ++tick) {
    const int e = (*GetObject(1493))[kAlpha];
    EXPECT_LT(e, lastAlpha);
    EXPECT_TRUE(isFadeAlpha(e)) << e;
    lastAlpha = e;
    for (auto [x, y] : fadePoints) {
      const Rgb before = RoomScene(x, y);
      const Rgb after = RoomScene(x, y, {.girl = CharaTurned});
      const Rgb blend{Weigh(before.r, e) + Weigh(after.r, 255 - e), Weigh(before.g, e) + Weigh(after.g, 255 - e),
                      Weigh(before.b, e) + Weigh(after.b, 255 - e)};
      EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), blend) << x << ", " << y << " at alpha " << e;
    }
    ASSERT_TRUE(game.RunTicks(1));
  }

  // Then she steps 40 pixels toward the window, and only then do the words come.
  ASSERT_TRUE(game.RunUntil([] { return GetObject(1493) == nullptr; }, 40));
  EXPECT_TRUE(EmptyFrom(game, 0, 0));
  ASSERT_TRUE(game.RunUntil([] { return GetObject(10) && (*GetObject(10))[kPosX] == 320; }, 40));
  EXPECT_TRUE(EmptyFrom(game, 0, 0));
  // The second page starts on an empty window and waits for Return.
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400));
  // Her second line's voice came with the words.
  EXPECT_EQ(PcmChannelRecord(8)->name, "Sound\\01_00002.WAV");
  // Its words follow the answer and the name: 「うん、太郎、雪を見に行こう！」
  // has 16 cells.
  EXPECT_EQ(TypedCells(game, 0), 16);
  EXPECT_TRUE(EmptyFrom(game, 0, 16));
  EXPECT_TRUE(EmptyFrom(game, 1, 0));
  ExpectFace(game, 1);
  for (auto [x, y] : {std::pair{330, 300}, {369, 300}, {370, 300}, {509, 300}, {510, 300}, {440, 140}, {440, 220}})
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), RoomScene(x, y, {.girl = CharaTurned, .girlX = 320})) << x << ", " << y;
  ASSERT_TRUE(game.RunTicks(60));
  EXPECT_EQ(Step(), 6);

  // The backlog button on the window's button row, lit under the mouse,
  // opens the backlog over the room at the newest of the two pages: its
  // panel's edge shown, the page's words replayed into its text surface. A
  // right click closes it and the page waits on.
  MoveMouse(730, 570);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(ToRgb(game.ShownPixel(704, 562)), (Rgb{210, 150, 60}));
  game.ClickMouse(730, 570);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(901) == 1; }, 10));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(ToRgb(game.ShownPixel(21, 200)), (Rgb{230, 230, 255}));
  EXPECT_GT(Ink(game, 23, 0, 0, 1440, 288), 0);
  // The page-wait mark rests while the backlog is over the page.
  const MessageWindow& waiting = MessageWindowTable()[0];
  EXPECT_NE(ToRgb(game.ShownPixel(waiting.waitMarkX, waiting.waitMarkY + 14)), (Rgb{255, 255, 255}));
  EXPECT_EQ(GetRegister(180), 2) << "the first page and this one";
  EXPECT_EQ(GetRegister(181), 1);
  // This page has one line; its up arrow scrolls back to the first page,
  // which has two.
  EXPECT_EQ(Ink(game, 23, 0, kLineTop[1], kTextWidth, kLineTop[1] + kCell), 0);
  MoveMouse(760, 114);
  ASSERT_TRUE(game.RunTicks(3));
  game.ClickMouse(760, 114);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(GetRegister(181), 0);
  EXPECT_GT(Ink(game, 23, 0, kLineTop[1], kTextWidth, kLineTop[1] + kCell), 100);
  ASSERT_TRUE(RightClick(game, 400, 300, 3));
  EXPECT_EQ(ToRgb(game.ShownPixel(21, 200)), RoomScene(21, 200, {.girl = CharaTurned, .girlX = 320}));
  EXPECT_EQ(ToRgb(game.ShownPixel(waiting.waitMarkX, waiting.waitMarkY + 14)), (Rgb{255, 255, 255}));
  EXPECT_EQ(Step(), 6);
  EXPECT_EQ(MessageWindowTable()[0].waitStarted, 1);
  EXPECT_EQ(TypedCells(game, 0), 16);

  // One day of the simulation, then the end: register 10 closes the window
  // and the loop; status 0x20.
  ASSERT_TRUE(PlayTheDayToTheEnd(game));
  EXPECT_EQ(Step(), 5);
  EXPECT_EQ(MusicCurrentChannel(), -1);
  EXPECT_EQ(game.exitStatus(), 0x20);
}

// The other way through: no name given, so she says "ハル", and the first
// answer, so her second line is 「さあ、ハル、出かけよう！」 (14 cells).
TEST(SampleGame, TheFirstAnswerWithNoNameGivesOtherWords) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  ASSERT_TRUE(game.RunTicks(1));
  game.ClickMouse(400, 415);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 7; }, 200));
  ASSERT_TRUE(game.RunTicks(2));
  game.PressKey(kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 3; }, 100));
  EXPECT_STREQ(RegisterText(300), "\x83\x6E\x83\x8B");  // ハル in Shift-JIS
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400));
  game.ClickMouse(400, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 10));
  ASSERT_TRUE(game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 400));
  game.ClickMouse(200, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 10));
  EXPECT_EQ(GetRegister(54), 0);
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 600));
  EXPECT_EQ(TypedCells(game, 0), 14);
  EXPECT_TRUE(EmptyFrom(game, 0, 14));
  EXPECT_TRUE(EmptyFrom(game, 1, 0));
}

// The title menu's "quit" asks first: the quit menu's cross closes it and
// the title menu is there again; the close box asks the same, and its ring
// ends the game.
TEST(SampleGame, QuittingAsksFirst) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  game.ClickMouse(kTitleQuit.first, kTitleQuit.second);
  ASSERT_TRUE(game.RunUntil([] { return MenuOpen(1); }, 20));
  MoveMouse(20, 20);
  ASSERT_TRUE(game.RunTicks(2));
  // Over the title and its menu: a ring on the first item, a cross on the second.
  ExpectMenu(game, kQuitMenu, -1, Title);
  EXPECT_GT(WhiteShown(game, 386, 266, 414, 294), 40);
  EXPECT_EQ(ToRgb(game.ShownPixel(400, 280)), kItemBar) << "the ring's hole";
  EXPECT_EQ(ToRgb(game.ShownPixel(400, 330)), (Rgb{255, 255, 255})) << "the cross's middle";
  EXPECT_EQ(ToRgb(game.ShownPixel(400, 320)), kItemBar);
  game.ClickMouse(400, 330);
  ASSERT_TRUE(game.RunUntil([] { return !MenuOpen(1); }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_FALSE(game.ended());
  EXPECT_TRUE(MenuOpen(2));
  EXPECT_EQ(ToRgb(game.ShownPixel(kQuitMenu.x, kQuitMenu.y)), Title(kQuitMenu.x, kQuitMenu.y));
  EXPECT_EQ(Step(), 2);

  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  ASSERT_TRUE(game.RunUntil([] { return MenuOpen(1); }, 20));
  EXPECT_FALSE(game.ended());
  game.ClickMouse(400, 280);
  ASSERT_TRUE(game.RunUntil([&] { return game.ended(); }, 60));
  EXPECT_EQ(game.exitStatus(), 0x20);
}

// The window's button row, right of the text: auto, skip, save, load and
// the backlog, 64 pixels apart. Auto and skip turn their modes on and show
// green while on; a second click turns skip off again; with auto on the
// page turns by itself.
TEST(SampleGame, TheAutoAndSkipButtonsTurnTheirModes) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ReachFirstPage(game));
  MoveMouse(400, 300);
  ASSERT_TRUE(game.RunTicks(2));
  // Each button's blue bar, and at its middle its white sign.
  constexpr int kAutoX = 444, kSkipX = 508, kSaveX = 572, kLoadX = 636, kRowY = 558;
  for (int x : {kAutoX, kSkipX, kSaveX, kLoadX, 700}) {
    EXPECT_EQ(ToRgb(game.ShownPixel(x + 4, kRowY + 3)), (Rgb{60, 80, 150})) << x;
    EXPECT_EQ(ToRgb(game.ShownPixel(x + 30, kRowY + 12)), (Rgb{255, 255, 255})) << x;
    EXPECT_EQ(ToRgb(game.ShownPixel(x + 58, kRowY)), RoomScene(x + 58, kRowY)) << "the corner " << x;
  }
  // Load's arrow points up, save's down.
  EXPECT_EQ(ToRgb(game.ShownPixel(kLoadX + 30 - 4, kRowY + 12 - 3)), (Rgb{255, 255, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(kLoadX + 30 - 4, kRowY + 12 + 3)), (Rgb{60, 80, 150}));
  EXPECT_EQ(ToRgb(game.ShownPixel(kSaveX + 30 - 4, kRowY + 12 + 3)), (Rgb{255, 255, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(kSaveX + 30 - 4, kRowY + 12 - 3)), (Rgb{60, 80, 150}));

  const uint32_t kAuto = 0x4000000, kSkip = 0x400;
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400));
  EXPECT_EQ(ScriptRun().runModeFlags & (kAuto | kSkip), 0u);
  // Skip on while the page waits: the page passes to the choice, which
  // waits; skip shows green once the mouse leaves it, and goes off again.
  MoveMouse(kSkipX + 10, kRowY + 10);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(ToRgb(game.ShownPixel(kSkipX + 4, kRowY + 3)), (Rgb{210, 150, 60})) << "pointed at";
  EXPECT_EQ(Step(), 3);
  ASSERT_TRUE(ClickButton(game, kSkipX + 10, kRowY + 10));
  EXPECT_EQ(ScriptRun().runModeFlags & kSkip, kSkip);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 60)) << "skip passes the page";
  MoveMouse(400, 300);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(ToRgb(game.ShownPixel(kSkipX + 4, kRowY + 3)), (Rgb{60, 140, 90}));
  ASSERT_TRUE(ClickButton(game, kSkipX + 10, kRowY + 10));
  EXPECT_EQ(ScriptRun().runModeFlags & kSkip, 0u);
  EXPECT_EQ(Step(), 4) << "a click on a button is no answer";
  // Auto on at the answer's page: shown green, and the page turns by itself.
  // The mouse leaves the row before the answer is clicked, as a player's
  // would: the row's hover of the last tick holds a click back.
  ASSERT_TRUE(game.RunUntil([&] { return CellInk(game, 1, 12) > 0; }, 400));
  MoveMouse(200, 500);
  ASSERT_TRUE(game.RunTicks(2));
  game.ClickMouse(200, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 10));
  ASSERT_TRUE(ClickButton(game, kAutoX + 10, kRowY + 10));
  EXPECT_EQ(ScriptRun().runModeFlags & kAuto, kAuto);
  MoveMouse(400, 300);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(ToRgb(game.ShownPixel(kAutoX + 4, kRowY + 3)), (Rgb{60, 140, 90}));
  // Once the text is done the page stays a second and a half, long enough
  // to read it (62 ticks is a second), then turns by itself.
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 600));
  EXPECT_FALSE(game.RunUntil([] { return Step() == 5; }, 62)) << "auto waits before it turns the page";
  ASSERT_TRUE(game.RunUntil([] { return Step() == 5; }, 1200)) << "auto turns the page";
}

// A pointer that arrives on a row button and clicks in the same tick, as a
// touch does: the button does its work and the page does not turn with
// the click. (Skip passes the page at once by its nature and is left out;
// auto turns it a tick later, by itself.)
TEST(SampleGame, AButtonTouchedInOneTickDoesNotTurnThePage) {
  constexpr int kRowY = 558;
  const uint32_t kAuto = 0x4000000;
  const struct {
    const char* button;
    int x;
    bool screen;  // the button opens a screen over the page
    std::function<bool()> done;
  } cases[] = {
      {"auto", 444, false, [=] { return (ScriptRun().runModeFlags & kAuto) != 0; }},
      {"save", 572, true, [] { return GetRegister(950) == 0 && GetRegister(951) == 1; }},
      {"load", 636, true, [] { return GetRegister(950) == 1 && GetRegister(951) == 1; }},
      {"backlog", 700, true, [] { return GetRegister(901) == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    GameSession game(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ReachFirstPage(game));
    MoveMouse(400, 300);
    ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400));
    ASSERT_TRUE(game.RunTicks(2));
    // Moved and pressed in one tick, off the row until then, and let go in
    // the next, as a finger does.
    MoveMouse(c.x + 10, kRowY + 10);
    PushMouse(platform::InputEventKind::kMouseButtonDown, c.x + 10, kRowY + 10);
    ASSERT_TRUE(game.RunTicks(1));
    PushMouse(platform::InputEventKind::kMouseButtonUp, c.x + 10, kRowY + 10);
    ASSERT_TRUE(game.RunUntil(c.done, 30)) << "the button did its work";
    // A page turned by the click goes on in the next tick.
    ASSERT_TRUE(game.RunTicks(1));
    EXPECT_EQ(Step(), 3) << "the page turned with the click";
    if (c.screen) {
      EXPECT_EQ(MessageWindowTable()[0].waitStarted, 1) << "the page waits again";
      ASSERT_TRUE(game.RunTicks(30));
      EXPECT_EQ(Step(), 3) << "the page waits under the screen";
      EXPECT_EQ(MessageWindowTable()[0].waitStarted, 1);
    } else {
      // Auto turns it a second and a half after its text is done (94
      // ticks), not with the click.
      EXPECT_FALSE(game.RunUntil([] { return Step() == 4; }, 60)) << "auto waits before it turns the page";
      EXPECT_TRUE(game.RunUntil([] { return Step() == 4; }, 100)) << "auto turns the page";
    }
  }
}

// "Configuration" on the title opens the settings' panel over the title;
// the right button closes it and the title menu is back, and "start" plays on.
TEST(SampleGame, TheTitleMenuOpensTheConfigurationAndComesBack) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  ASSERT_TRUE(game.RunTicks(1));
  game.ClickMouse(kTitleConfig.first, kTitleConfig.second);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(705) == 1; }, 60)) << "the panel is up";
  EXPECT_FALSE(MenuOpen(2));
  // The panel's light frame at (160, 120), 480 x 360, over the title.
  EXPECT_EQ(ToRgb(game.ShownPixel(160, 120)), (Rgb{230, 230, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(639, 479)), (Rgb{230, 230, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(159, 120)), Title(159, 120));
  ASSERT_TRUE(RightClick(game, 700, 50, 0));
  ASSERT_TRUE(game.RunUntil([] { return MenuOpen(2); }, 60)) << "the title menu is back";
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(GetRegister(705), 2);
  EXPECT_EQ(ToRgb(game.ShownPixel(160, 120)), Title(160, 120));
  EXPECT_GT(WhiteShown(game, 376, 505, 424, 529), 30) << "設定, typed again";
  game.ClickMouse(kTitleStart.first, kTitleStart.second);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 7; }, 200));
}

}  // namespace
}  // namespace emaki::test
