// The bundled sample's save and load screen over two starts of the program
// on one game folder. The first start walks the title and the name entry
// to the first page, saves it into slot 1 from the message window's button
// row (the slot then shows a thumbnail of the screen as the page began,
// averaged here, and the date of the game's clock) and closes the screen
// with the right button while the page waits on. The second start loads
// slot 1 from the title's menu: the room, the girl, the window, the plate,
// the name and the page come back, and the page, started again over the
// rebuilt room, saves into slot 2 with slot 1's picture of it; from
// the second page the row's load button brings the first page back once
// more, and the game plays on to its end.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game_session.h"
#include "input/input_codes.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/history.h"
#include "services/music_channel.h"
#include "shell/window_proc.h"
#include "text/message_window.h"
#include "ui/popup_menus.h"

namespace emaki::test {
namespace {

constexpr int kScreenStep = 951;  // 1 shown, 2 saved, 3 load asked, 4 closed
constexpr int kScreenMode = 950;  // 0 save, 1 load
constexpr int kUsedSlots = 958;   // bit k: slot k holds a save
constexpr int kStampRegister = 990;
constexpr int kDateText = 1100;  // slot k's words from 1100 + 20 (k - 1)
constexpr int kPanel = 860;      // surface and object
constexpr int kPanelX = 120, kPanelY = 40;

int32_t ScreenStep() { return GetRegister(kScreenStep); }

// Slot k (1 to 4): its box on the screen and its thumbnail on the panel.
int SlotBoxTop(int k) { return 92 + 106 * (k - 1); }
int ThumbLeft() { return 22; }
int ThumbTop(int k) { return 57 + 106 * (k - 1); }
constexpr int kThumbWidth = 120, kThumbHeight = 90;

// Above the message window and away from the snow: the room with the girl
// standing at 280; and the message window's frame and its plate over the room.
constexpr SceneParts kRoomWithGirl{.window = false, .backlogButton = false};
constexpr SceneParts kWindowAndPlate{.girl = nullptr, .backlogButton = false};
// Clear of the words, the plate's name and the button row.
constexpr std::pair<int, int> kFramePoints[] = {{22, 500}, {300, 580}, {777, 430}, {41, 393}, {250, 400}};
constexpr std::pair<int, int> kRoomPoints[] = {{100, 100}, {524, 150}, {600, 150}, {330, 300}, {400, 140},
                                               {290, 70},  {329, 260}, {760, 300}, {700, 80},  {10, 10}};

using Screen = std::vector<uint32_t>;
Screen Shown() {
  const uint32_t* shown = platform::ShownScreen();
  return {shown, shown + platform::kScreenWidth * platform::kScreenHeight};
}

// A thumbnail of a screen, as a save slot keeps it: 120 x 90 pixels, each
// the mean of 2 x 2 of the 240 x 180 points spread evenly over the screen.
using Thumb = std::array<Rgb, kThumbWidth * kThumbHeight>;
int SampleAt(int k, int extent, int n) { return (k * extent + n / 2) / n; }
Thumb Average(const Screen& screen) {
  Thumb out{};
  for (int j = 0; j < kThumbHeight; ++j) {
    for (int i = 0; i < kThumbWidth; ++i) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const Rgb p =
              ToRgb(screen[static_cast<size_t>(SampleAt(2 * j + dy, 600, 180) * 800 + SampleAt(2 * i + dx, 800, 240))]);
          r += p.r;
          g += p.g;
          b += p.b;
        }
      }
      out[static_cast<size_t>(j * kThumbWidth + i)] = {r / 4, g / 4, b / 4};
    }
  }
  return out;
}

// Slot k's thumbnail on the panel's surface and on the screen.
void ExpectThumbnail(const GameSession& game, int k, const Thumb& want) {
  for (int j = 0; j < kThumbHeight; ++j) {
    for (int i = 0; i < kThumbWidth; ++i) {
      const Rgb w = want[static_cast<size_t>(j * kThumbWidth + i)];
      ASSERT_EQ(ToRgb(game.SurfacePixel(kPanel, ThumbLeft() + i, ThumbTop(k) + j)), w)
          << "slot " << k << " at " << i << ", " << j;
      ASSERT_EQ(ToRgb(game.ShownPixel(kPanelX + ThumbLeft() + i, kPanelY + ThumbTop(k) + j)), w)
          << "slot " << k << " shown at " << i << ", " << j;
    }
  }
}

// An empty slot: its thumbnail's place one dark grey.
constexpr Rgb kEmptyThumb{60, 60, 70};
void ExpectEmptySlot(const GameSession& game, int k) {
  for (auto [i, j] : {std::pair{0, 0}, {119, 89}, {60, 45}, {5, 80}})
    EXPECT_EQ(ToRgb(game.ShownPixel(kPanelX + ThumbLeft() + i, kPanelY + ThumbTop(k) + j)), kEmptyThumb)
        << "slot " << k << " at " << i << ", " << j;
  EXPECT_EQ((GetRegister(kUsedSlots) >> k) & 1, 0) << "slot " << k;
}

// A slot box's edge, gold while the ring marks it.
constexpr Rgb kBoxEdge{90, 110, 160};
constexpr Rgb kRing{255, 192, 64};
Rgb SlotEdge(const GameSession& game, int k) { return ToRgb(game.ShownPixel(136, SlotBoxTop(k))); }

// The panel's frame at its corners.
bool PanelShown(const GameSession& game) {
  return ToRgb(game.ShownPixel(kPanelX, kPanelY)) == Rgb{230, 230, 255} &&
         ToRgb(game.ShownPixel(kPanelX + 559, kPanelY + 519)) == Rgb{230, 230, 255};
}

void ClickSlot(GameSession& game, int k) { game.ClickMouse(400, SlotBoxTop(k) + 50); }
// A button of the row is clicked once the mouse rests on it: the page's
// wait lets a click pass while the row has a button pointed at.
void ClickButton(GameSession& game, std::pair<int, int> at) {
  MoveMouse(at.first, at.second);
  ASSERT_TRUE(game.RunTicks(3));
  game.ClickMouse(at.first, at.second);
}
// Clicks slot k of the load screen; `shown` gets the frame shown last
// before the loaded page started again, which its new thumbnail is made of.
void ClickSlotUntilPageStart(GameSession& game, int k, Screen* shown) {
  MoveMouse(400, SlotBoxTop(k) + 50);
  ASSERT_TRUE(game.RunTicks(1));
  PushMouse(platform::InputEventKind::kMouseButtonDown, 400, SlotBoxTop(k) + 50);
  ASSERT_EQ(History().count, 0);
  for (int tick = 0; tick < 100 && History().count == 0; ++tick) {
    *shown = Shown();
    ASSERT_TRUE(game.RunTicks(1));
  }
  ASSERT_EQ(History().count, 1);
  PushMouse(platform::InputEventKind::kMouseButtonUp, 400, SlotBoxTop(k) + 50);
  ASSERT_TRUE(game.RunTicks(1));
}

bool PageWaits() { return MessageWindowTable()[0].waitStarted == 1; }
// Flakes are chips on objects 700 to 759.
bool SnowFalls() {
  for (int o = 700; o < 760; ++o)
    if (GetObject(o)) return true;
  return false;
}

// The title menu's items (160 x 40, 50 apart, below the frame's top at
// 375) and the message window's save and load buttons.
void ChooseTitleItem(GameSession& game, int item) { game.ClickMouse(400, 415 + 50 * item); }
constexpr int kTitleStart = 0, kTitleLoad = 1;
constexpr std::pair<int, int> kSaveButton{602, 570}, kLoadButton{666, 570};

// From a fresh start: the title menu's "load", until the screen is up.
void OpenLoadScreenFromTitle(GameSession& game) {
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  ASSERT_TRUE(game.RunTicks(1));
  ChooseTitleItem(game, kTitleLoad);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ASSERT_TRUE(game.RunTicks(2));
}

// From the title to the first page's wait, naming the player.
void WalkToFirstPage(GameSession& game, const char* name, Screen* pageStart) {
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  ASSERT_TRUE(game.RunTicks(1));
  ChooseTitleItem(game, kTitleStart);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 7; }, 200));
  ASSERT_TRUE(game.RunTicks(2));
  platform::InputEvent typed;
  typed.kind = platform::InputEventKind::kTextInput;
  typed.text = name;
  platform::PushInputEvent(typed);
  ASSERT_TRUE(game.RunTicks(2));
  game.PressKey(kKeyReturn);
  // The page's thumbnail is made at its start from the frame shown last.
  Screen before = Shown();
  for (int tick = 0; tick < 400 && History().count == 0; ++tick) {
    before = Shown();
    ASSERT_TRUE(game.RunTicks(1));
  }
  ASSERT_EQ(History().count, 1);
  *pageStart = before;
  ASSERT_TRUE(game.RunUntil(PageWaits, 400));
}

// The page-wait mark where the window's words stopped: the cursor sheet's
// triangle, white inside, its tip bobbing between two frames 20 ticks apart.
void ExpectWaitMark(GameSession& game) {
  const MessageWindow& window = MessageWindowTable()[0];
  Rgb tip[2];
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(game.RunTicks(frame == 0 ? 1 : 20));
    EXPECT_EQ(ToRgb(game.ShownPixel(window.waitMarkX, window.waitMarkY + 14)), (Rgb{255, 255, 255})) << frame;
    tip[frame] = ToRgb(game.ShownPixel(window.waitMarkX, window.waitMarkY + 9));
  }
  EXPECT_NE(tip[1], tip[0]);
}

// The date the game's clock gives, as a slot shows it.
const char kSavedDate[] = "2026/12/15  09:00:00";

TEST(SampleSaves, ASaveOnOneRunLoadsOnTheNextAndFromAPage) {
  auto first = std::make_unique<GameSession>(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(first->Start(), 0);
  Screen pageStart;
  WalkToFirstPage(*first, "太郎", &pageStart);
  if (HasFatalFailure()) return;
  const Thumb thumb = Average(pageStart);
  // The average is of the room: its wall at the thumbnail's top left.
  EXPECT_EQ(thumb[0], Room(3, 3));

  // The row's save button opens the save screen over the page: four empty
  // slots.
  ClickButton(*first, kSaveButton);
  ASSERT_TRUE(first->RunUntil([] { return ScreenStep() == 1; }, 20));
  ASSERT_TRUE(first->RunTicks(2));
  EXPECT_EQ(GetRegister(kScreenMode), 0);
  EXPECT_TRUE(PanelShown(*first));
  for (int k = 1; k <= 4; ++k) ExpectEmptySlot(*first, k);
  EXPECT_STREQ(RegisterText(kDateText), "\x81\x5C\x81\x5C \x8B\xF3\x82\xAB \x81\x5C\x81\x5C");  // ―― 空き ――

  // A click on slot 1 saves the page there: at once its thumbnail is the
  // screen as the page began, its date the clock's.
  ClickSlot(*first, 1);
  ASSERT_TRUE(first->RunUntil([] { return ScreenStep() == 2; }, 10));
  ASSERT_TRUE(first->RunTicks(2));
  EXPECT_EQ(GetRegister(kUsedSlots), 1 << 1);
  ExpectThumbnail(*first, 1, thumb);
  EXPECT_STREQ(RegisterText(kDateText), kSavedDate);
  EXPECT_EQ(SlotEdge(*first, 1), kRing);
  EXPECT_EQ(SlotEdge(*first, 2), kBoxEdge);
  EXPECT_EQ((std::array<int32_t, 6>{GetRegister(kStampRegister), GetRegister(kStampRegister + 1),
                                    GetRegister(kStampRegister + 2), GetRegister(kStampRegister + 3),
                                    GetRegister(kStampRegister + 4), GetRegister(kStampRegister + 5)}),
            (std::array<int32_t, 6>{2026, 12, 15, 9, 0, 0}));
  for (int k = 2; k <= 4; ++k) ExpectEmptySlot(*first, k);

  // The right button closes it: the room again where the panel was, and the
  // page still waits with its words.
  RightClick(*first, 400, 300);
  ASSERT_TRUE(first->RunUntil([] { return ScreenStep() == 4; }, 10));
  ASSERT_TRUE(first->RunTicks(3));
  EXPECT_EQ(GetObject(kPanel), nullptr);
  for (auto [x, y] : kRoomPoints)
    EXPECT_EQ(ToRgb(first->ShownPixel(x, y)), RoomScene(x, y, kRoomWithGirl)) << x << ", " << y;
  ASSERT_TRUE(first->RunTicks(30));
  EXPECT_EQ(Step(), 3);
  EXPECT_TRUE(PageWaits());
  EXPECT_EQ(TypedCells(*first), 19);

  // The second start on the same folder: "load" on the title menu.
  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  GameSession& game = *second;
  ASSERT_NO_FATAL_FAILURE(OpenLoadScreenFromTitle(game));
  EXPECT_EQ(GetRegister(kScreenMode), 1);
  EXPECT_EQ(GetRegister(kUsedSlots), 1 << 1);
  ExpectThumbnail(game, 1, thumb);
  EXPECT_STREQ(RegisterText(kDateText), kSavedDate);

  // An empty slot does not load, nor is it ringed: the screen stays.
  ClickSlot(game, 2);
  ASSERT_TRUE(game.RunTicks(10));
  EXPECT_EQ(SlotEdge(game, 2), kBoxEdge);
  EXPECT_EQ(ScreenStep(), 1);
  EXPECT_EQ(Step(), 2);
  ExpectEmptySlot(game, 2);

  // The right button closes it and the title menu comes back; "load"
  // opens the screen again.
  RightClick(game, 400, 300);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 4 && MenuOpen(2); }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(GetObject(kPanel), nullptr);
  EXPECT_FALSE(PanelShown(game));
  ChooseTitleItem(game, kTitleLoad);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ASSERT_TRUE(game.RunTicks(2));

  // Slot 1 loads: the first page again, over the room with the girl, the
  // window, its plate with her name, the player's name from the first
  // start, the words typed anew, the room's air and its snow. The page
  // starts again once the room is drawn.
  Screen reentered;
  ClickSlotUntilPageStart(game, 1, &reentered);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Step(), 3);
  EXPECT_STREQ(RegisterText(300), "\x91\xBE\x98\x59");  // 太郎
  ASSERT_TRUE(game.RunUntil(PageWaits, 400));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(GetObject(kPanel), nullptr);
  for (auto [x, y] : kRoomPoints)
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), RoomScene(x, y, kRoomWithGirl)) << x << ", " << y;
  for (auto [x, y] : kFramePoints)
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), RoomScene(x, y, kWindowAndPlate)) << x << ", " << y;
  EXPECT_EQ(TypedCells(game), 19);
  // The mark is back with the page: the load kept the cursor sheets.
  ExpectWaitMark(game);
  EXPECT_GT(Ink(game, kNameSurface, 16, 0, 96, 64), 40);
  EXPECT_EQ(Ink(game, kNameSurface, 100, 0, 400, 64), 0);
  // Her smiling face, the sheet's first cell, beside the words.
  for (auto [x, y] : {std::pair{48, 48}, {20, 70}, {80, 30}})
    EXPECT_EQ(ToRgb(game.ShownPixel(668 + x, 440 + y)), ToRgb(game.SurfacePixel(19, x, y))) << x << ", " << y;
  EXPECT_EQ(History().count, 1);
  EXPECT_EQ(MusicRecord().path, "Sound\\bgm01.ogg");
  EXPECT_EQ(MusicCurrentChannel(), 5);
  ASSERT_GT(MusicRecord().format, 0);
  EXPECT_EQ(MusicRecord().params[static_cast<size_t>(MusicRecord().format)].loopStart, 44100);
  ASSERT_TRUE(game.RunUntil(SnowFalls, 200));

  // Saved again into slot 2, that page keeps the picture it was saved
  // with in slot 1, not what was shown as it started again; slot 1 keeps
  // its picture. The close button closes the screen and the page waits on.
  ClickButton(game, kSaveButton);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ClickSlot(game, 2);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 2; }, 10));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(GetRegister(kUsedSlots), (1 << 1) | (1 << 2));
  ExpectThumbnail(game, 2, thumb);
  ExpectThumbnail(game, 1, thumb);
  EXPECT_STREQ(RegisterText(kDateText + 20), kSavedDate);
  game.ClickMouse(604, 535);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 4; }, 10));
  ASSERT_TRUE(game.RunTicks(30));
  EXPECT_EQ(GetObject(kPanel), nullptr);
  EXPECT_EQ(Step(), 3);
  EXPECT_TRUE(PageWaits());

  // The menus' pictures outlived the load: the close box's quit menu shows
  // its frame and items, and its cross closes it.
  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  ASSERT_TRUE(game.RunUntil([] { return MenuOpen(1); }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ToRgb(game.ShownPixel(300, 240)), (Rgb{230, 230, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(310, 300)), (Rgb{30, 40, 90}));
  EXPECT_EQ(ToRgb(game.ShownPixel(320, 260)), (Rgb{60, 70, 130}));
  game.ClickMouse(400, 330);
  ASSERT_TRUE(game.RunUntil([] { return !MenuOpen(1); }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_FALSE(game.ended());
  EXPECT_EQ(Step(), 3);

  // On through the question to the second page, where she has turned and
  // stepped toward the window.
  game.ClickMouse(400, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 10));
  ASSERT_TRUE(game.RunUntil([&] { return Ink(game, kTextSurface, 12 * 48, 100, 13 * 48, 148) > 0; }, 400));
  game.ClickMouse(200, 538);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 10));
  ASSERT_TRUE(game.RunUntil([] { return PageWaits() && GetObject(10) && (*GetObject(10))[kPosX] == 320; }, 600));

  // The row's load button: slot 1 takes the game back to the first page.
  ClickButton(game, kLoadButton);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(GetRegister(kScreenMode), 1);
  ExpectThumbnail(game, 1, thumb);
  ClickSlot(game, 1);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 3; }, 20));
  ASSERT_TRUE(game.RunUntil(PageWaits, 400));
  ASSERT_TRUE(game.RunTicks(2));
  for (auto [x, y] : kRoomPoints)
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), RoomScene(x, y, kRoomWithGirl)) << x << ", " << y;
  EXPECT_EQ(TypedCells(game), 19);
  EXPECT_EQ(History().count, 1);
  ExpectWaitMark(game);

  // And on to the end: the page, the first answer, the second page, the day.
  game.ClickMouse(400, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 10));
  ASSERT_TRUE(game.RunUntil([&] { return Ink(game, kTextSurface, 12 * 48, 100, 13 * 48, 148) > 0; }, 400));
  game.ClickMouse(200, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 10));
  ASSERT_TRUE(game.RunUntil(PageWaits, 600));
  ASSERT_TRUE(PlayTheDayToTheEnd(game));
  EXPECT_EQ(Step(), 5);
  EXPECT_EQ(game.exitStatus(), 0x20);
}

// A screen row of the page as the model draws it, and that row blurred as
// the save and load screen shows it behind its panel.
std::vector<Rgb> ModelRow(int y, Rgb (*pixel)(int, int)) {
  std::vector<Rgb> row;
  for (int x = 0; x < 800; ++x) row.push_back(pixel(x, y));
  return row;
}
Rgb RoomWithGirl(int x, int y) { return RoomScene(x, y, kRoomWithGirl); }
// Where the page shows beside the panel (x 120 to 679) on a row above it
// (y below 40) or beside it.
std::vector<int> BesideThePanel(int y) {
  std::vector<int> xs;
  for (int x = 0; x < 800; ++x)
    if (y < kPanelY || x < kPanelX || x >= kPanelX + 560) xs.push_back(x);
  return xs;
}
void ExpectRowShown(const GameSession& game, int y, const std::vector<Rgb>& want) {
  for (int x : BesideThePanel(y))
    ASSERT_EQ(ToRgb(game.ShownPixel(x, y)), want[static_cast<size_t>(x)]) << x << ", " << y;
}

// While the save screen is open the page behind it is out of focus along
// its rows: the window frame's dark edge at x 692 smears into the sky left
// of it and the wall right of it. The page's thumbnail, taken as it began,
// is sharp; when the screen closes the page is sharp again. Over the title
// the load screen blurs the title alike, and a load brings the page back
// sharp.
TEST(SampleSaves, ThePageBehindTheScreenIsBlurredWhileItIsOpen) {
  auto first = std::make_unique<GameSession>(EMAKI_SAMPLE_DIR);
  GameSession& game = *first;
  ASSERT_EQ(game.Start(), 0);
  Screen pageStart;
  WalkToFirstPage(game, "太郎", &pageStart);
  if (HasFatalFailure()) return;
  const Thumb thumb = Average(pageStart);
  // Rows 84 and 100 cross the window frame's top and sides and her head;
  // nothing else stands on them, snow and text are further down.
  for (int y : {84, 100})
    for (int x : BesideThePanel(y)) ASSERT_EQ(ToRgb(game.ShownPixel(x, y)), RoomWithGirl(x, y)) << x << ", " << y;

  ClickButton(game, kSaveButton);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_TRUE(PanelShown(game));
  for (int y : {0, 39, 84, 100}) {
    ExpectRowShown(game, y, BlurredRow(ModelRow(y, RoomWithGirl), kSaveScreenBlur));
    if (HasFatalFailure()) return;
  }
  // The blur is seen: the frame's last dark column and the wall beside it
  // are neither their sharp colours nor each other's, but between them.
  const Rgb frame = ToRgb(game.ShownPixel(699, 100)), wall = ToRgb(game.ShownPixel(700, 100));
  EXPECT_NE(frame, RoomWithGirl(699, 100));
  EXPECT_NE(wall, RoomWithGirl(700, 100));
  EXPECT_GT(frame.r, RoomWithGirl(699, 100).r);
  EXPECT_LT(wall.r, RoomWithGirl(700, 100).r);
  // The flat wall above the window stays as it was.
  EXPECT_EQ(ToRgb(game.ShownPixel(700, 20)), RoomWithGirl(700, 20));

  // Saved there, slot 1 shows the page as it began, sharp.
  ClickSlot(game, 1);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 2; }, 10));
  ASSERT_TRUE(game.RunTicks(2));
  ExpectThumbnail(game, 1, thumb);
  ExpectRowShown(game, 100, BlurredRow(ModelRow(100, RoomWithGirl), kSaveScreenBlur));

  // Closed, the page is sharp again.
  RightClick(game, 400, 300);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 4; }, 10));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(GetObject(864), nullptr);
  for (int y : {84, 100}) {
    ExpectRowShown(game, y, ModelRow(y, RoomWithGirl));
    if (HasFatalFailure()) return;
  }
  for (auto [x, y] : kRoomPoints)
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), RoomScene(x, y, kRoomWithGirl)) << x << ", " << y;

  // A second start: the load screen over the title blurs the title.
  auto second = std::make_unique<GameSession>(game.path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  GameSession& again = *second;
  ASSERT_NO_FATAL_FAILURE(OpenLoadScreenFromTitle(again));
  for (int y : {20, 300}) {
    ExpectRowShown(again, y, BlurredRow(ModelRow(y, Title), kSaveScreenBlur));
    if (HasFatalFailure()) return;
  }
  EXPECT_NE(ToRgb(again.ShownPixel(700, 20)), Title(700, 20));

  // Slot 1 loads: the page starts again over the room drawn sharp.
  Screen reentered;
  ClickSlotUntilPageStart(again, 1, &reentered);
  if (HasFatalFailure()) return;
  for (int x : BesideThePanel(100))
    ASSERT_EQ(ToRgb(reentered[static_cast<size_t>(100 * 800 + x)]), RoomWithGirl(x, 100)) << x;
  ASSERT_TRUE(again.RunUntil(PageWaits, 400));
  ASSERT_TRUE(again.RunTicks(2));
  EXPECT_EQ(GetObject(864), nullptr);
  ExpectRowShown(again, 100, ModelRow(100, RoomWithGirl));
}

// A save on the second page, after the snowy answer, loaded on that page
// from the row: she stands where the page began, in her first picture,
// then turns and steps toward the window once more, and her words follow
// the answer and the name; then the day and the end.
TEST(SampleSaves, TheSecondPageLoadsWithItsAnswer) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  Screen pageStart;
  WalkToFirstPage(game, "太郎", &pageStart);
  if (HasFatalFailure()) return;
  game.ClickMouse(400, 500);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 4; }, 10));
  ASSERT_TRUE(game.RunUntil([&] { return Ink(game, kTextSurface, 12 * 48, 100, 13 * 48, 148) > 0; }, 400));
  game.ClickMouse(200, 538);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 6; }, 10));
  ASSERT_TRUE(game.RunUntil([] { return PageWaits() && GetObject(10) && (*GetObject(10))[kPosX] == 320; }, 600));
  // 「うん、太郎、雪を見に行こう！」: 16 cells.
  EXPECT_EQ(TypedCells(game), 16);
  ClickButton(game, kSaveButton);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ClickSlot(game, 3);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 2; }, 10));
  EXPECT_EQ(GetRegister(kUsedSlots), 1 << 3);
  RightClick(game, 400, 300);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 4; }, 10));

  ClickButton(game, kLoadButton);
  ASSERT_TRUE(game.RunUntil([] { return ScreenStep() == 1; }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  ClickSlot(game, 3);
  ASSERT_TRUE(game.RunUntil([] { return GetObject(kPanel) == nullptr; }, 20));
  ASSERT_TRUE(game.RunTicks(1));
  EXPECT_EQ(Step(), 6);
  EXPECT_EQ(GetRegister(54), 1);
  EXPECT_EQ(History().count, 2);
  ASSERT_NE(GetObject(10), nullptr);
  EXPECT_EQ((*GetObject(10))[kPosX], 280);
  ASSERT_TRUE(game.RunUntil([] { return PageWaits() && GetObject(10) && (*GetObject(10))[kPosX] == 320; }, 600));
  EXPECT_EQ(TypedCells(game), 16);
  EXPECT_EQ(Step(), 6);

  ASSERT_TRUE(PlayTheDayToTheEnd(game));
  EXPECT_EQ(Step(), 5);
  EXPECT_EQ(game.exitStatus(), 0x20);
}

}  // namespace
}  // namespace emaki::test
