// Popup menus through the program's own start-up: a title menu chosen with
// the mouse and with the keys, and the close box asking the game's quit
// menu, whose first item ends the game. The shown pixels are checked against
// the menu pictures where the script placed them. Menus closed out of their
// opening order, with a load between, give the page back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_session.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "scene/frame_words.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "shell/window_proc.h"
#include "support/popup_game.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"
#include "ui/popup_menus.h"

namespace emaki::test {
namespace {

namespace pg = popup_game;

constexpr int kKeyUp = 200;
constexpr int kKeyDown = 208;
constexpr int kKeyReturn = 28;

class PopupGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pg::Write(game.path()));
    session.emplace(game.path());
    ASSERT_EQ(session->Start(), 0);
    // The start-up burst, then the title menu opens.
    ASSERT_TRUE(session->RunUntil([] { return MenuOpen(2); }, 200));
    session->RunTicks(2);
  }
  uint32_t Shown(int x, int y) const { return session->ShownPixel(x, y) & 0xFFFFFF; }
  // The frame's corners and middle, and every item's inside, as the pictures
  // colour them; the backdrop just outside the frame.
  void ExpectMenuShown(pg::Place menu, int litItem) const {
    const int right = menu.x + pg::kFrameWidth - 1, bottom = menu.y + pg::kFrameHeight - 1;
    for (const pg::Place p : {menu, pg::Place{right, menu.y}, pg::Place{menu.x, bottom}, pg::Place{right, bottom}})
      EXPECT_EQ(Shown(p.x, p.y), pg::kFrame.Packed()) << p.x << "," << p.y;
    EXPECT_EQ(Shown(menu.x - 1, menu.y), pg::kBackdrop.Packed());
    EXPECT_EQ(Shown(right + 1, bottom), pg::kBackdrop.Packed());
    EXPECT_EQ(Shown(menu.x, bottom + 1), pg::kBackdrop.Packed());
    for (int j = 0; j < 2; ++j) {
      const pg::Place tl = pg::ItemTopLeft(menu, j);
      const uint32_t want = (j == litItem ? pg::kItemLit[j] : pg::kItemNormal[j]).Packed();
      EXPECT_EQ(Shown(tl.x, tl.y), want) << "item " << j;
      EXPECT_EQ(Shown(tl.x + pg::kItemWidth - 1, tl.y + pg::kItemHeight - 1), want) << "item " << j;
      EXPECT_EQ(Shown(tl.x - 1, tl.y), pg::kFrame.Packed()) << "item " << j;
    }
  }
  void ExpectMenuGone(pg::Place menu) const {
    EXPECT_EQ(Shown(menu.x, menu.y), pg::kBackdrop.Packed());
    EXPECT_EQ(Shown(pg::ItemCentre(menu, 0).x, pg::ItemCentre(menu, 0).y), pg::kBackdrop.Packed());
  }

  TempGameDir game;
  std::optional<GameSession> session;
};

TEST_F(PopupGame, TheTitleMenuIsChosenWithTheMouse) {
  // The cursor starts at (400, 300), between the items.
  ExpectMenuShown(pg::kTitleMenu, -1);
  const pg::Place second = pg::ItemCentre(pg::kTitleMenu, 1);
  MoveMouse(second.x, second.y);
  session->RunTicks(2);
  ExpectMenuShown(pg::kTitleMenu, 1);
  EXPECT_EQ(GetRegister(pg::kChoiceCountRegister), 0) << "the modal menu holds the script";
  session->ClickMouse(second.x, second.y);
  ASSERT_TRUE(session->RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
  EXPECT_EQ(GetRegister(pg::kChoiceRegister), pg::kSecondItemChosen);
  EXPECT_FALSE(MenuOpen(2));
  session->RunTicks(2);
  ExpectMenuGone(pg::kTitleMenu);
}

TEST_F(PopupGame, TheTitleMenuIsChosenWithTheKeys) {
  MoveMouse(20, 20);
  session->RunTicks(2);
  // Down with nothing lit goes to the default (first) item, down again to
  // the second, up back to the first; Return decides on its release.
  session->PressKey(kKeyDown);
  session->RunTicks(1);
  ExpectMenuShown(pg::kTitleMenu, 0);
  session->PressKey(kKeyDown);
  session->RunTicks(1);
  ExpectMenuShown(pg::kTitleMenu, 1);
  session->PressKey(kKeyUp);
  session->RunTicks(1);
  ExpectMenuShown(pg::kTitleMenu, 0);
  session->PressKey(kKeyReturn);
  ASSERT_TRUE(session->RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
  EXPECT_EQ(GetRegister(pg::kChoiceRegister), pg::kFirstItemChosen);
  // The script opens it again on asking.
  SetRegister(pg::kAgainRegister, 1);
  ASSERT_TRUE(session->RunUntil([] { return MenuOpen(2); }, 20));
  EXPECT_EQ(GetRegister(pg::kChoiceRegister), 0);
}

TEST_F(PopupGame, TheCloseBoxOpensTheQuitMenuWhoseYesEndsTheGame) {
  const pg::Place first = pg::ItemCentre(pg::kTitleMenu, 0);
  session->ClickMouse(first.x, first.y);
  ASSERT_TRUE(session->RunUntil([] { return GetRegister(pg::kChoiceCountRegister) == 1; }, 20));
  // The close as the window procedure gets it from the platform.
  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  ASSERT_TRUE(session->RunUntil([] { return MenuOpen(1); }, 20));
  EXPECT_EQ(GetRegister(10), 0);
  session->RunTicks(2);
  ExpectMenuShown(pg::kQuitMenu, -1);
  const pg::Place yes = pg::ItemCentre(pg::kQuitMenu, 0);
  session->ClickMouse(yes.x, yes.y);
  session->RunTicks(10);
  EXPECT_TRUE(session->ended());
  EXPECT_EQ(session->exitStatus(), 0x20);
}

TEST_F(PopupGame, ItsNoItemCloseItAndASecondCloseBoxExits) {
  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  ASSERT_TRUE(session->RunUntil([] { return MenuOpen(1); }, 20));
  const pg::Place no = pg::ItemCentre(pg::kQuitMenu, 1);
  session->ClickMouse(no.x, no.y);
  ASSERT_TRUE(session->RunUntil([] { return !MenuOpen(1); }, 20));
  session->RunTicks(2);
  EXPECT_FALSE(session->ended());
  ExpectMenuGone(pg::kQuitMenu);
  ExpectMenuShown(pg::kTitleMenu, -1);
  // Opened again, and closed once more while it is open: the game ends.
  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  ASSERT_TRUE(session->RunUntil([] { return MenuOpen(1); }, 20));
  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  session->RunTicks(10);
  EXPECT_TRUE(session->ended());
  EXPECT_EQ(session->exitStatus(), 0x20);
}

constexpr int kAtPage = 2600;
constexpr int kPageEnded = 2601;

// Popup menu `menu` of no items with flags `flags`, its frame object
// `object` (surface 20 at 100, 100).
std::string DefineMenu(int menu, const char* flags, int object) {
  const std::string m = std::to_string(menu);
  return "ExCmdCtrl -1, 1, " + m + ", 0, " + flags + ", 0\nExCmdCtrl -1, 1, " + m + ", 1, 20, -1, " +
         std::to_string(object) + ", 0, 0, 20, 20, 0, 0, 100, 100, 0, 100\n";
}

// A request queued by the script and carried out by the runner.
std::string Request(int menu, int op) {
  return "ExCmdCtrl -1, 19, -1, 16, " + std::to_string(menu << 8 | op) + "\nWait 2\n";
}

constexpr char kGameStart[] =
    ":start\n"
    "MsgKeySet 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0\n"
    "MsgKeySts 0xFF, 0\n"
    "SMake 20, 20, 20, 0\n"
    "CurHideSet 0x1000000\n";

// The menu closed by the runner as the window procedure queues it.
void CloseMenu(GameSession& game, int menu) {
  const int32_t close = PopupRequest(menu, kPopupOpClose);
  PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &close);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_FALSE(MenuOpen(menu));
}

// No menu open: the words the script set, and the page ends on Return.
void ExpectThePageEndsOnAKey(GameSession& game) {
  EXPECT_EQ(HideList().cursorHideWord, 0x1000000);
  EXPECT_EQ(OverlayOffFlag(), 0);
  EXPECT_EQ(CursorForcedFlag(), 0);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(GetRegister(kPageEnded), 0) << "the page waits for a key";
  game.PressKey(kKeyReturn);
  EXPECT_TRUE(game.RunUntil([] { return GetRegister(kPageEnded) == 1; }, 30)) << "the page never ended";
}

// Menus closed out of the order they opened in, in a game of its own: the
// cursor-hide word, the overlay switch and the forced cursor hold the page
// while a menu is open and come back to what the script set once none is,
// and the page then ends on Return.
TEST(PopupWords, MenusClosedOutOfTheirOpeningOrderGiveThePageBack) {
  const struct {
    const char* why;
    std::string menus;
    int openAtPage;  // -1: none
  } kCases[] = {
      {"1, 2 opened, 1 closed while 2 is open",
       DefineMenu(1, "0x80000000", 300) + DefineMenu(2, "0x80000000", 310) + Request(1, 1) + Request(2, 1) +
           Request(1, 0),
       2},
      {"5, then 0 over it, 240 on 0",
       DefineMenu(5, "0x80000000", 300) + DefineMenu(0, "0x02000000", 310) + Request(5, 1) + Request(0, 1) +
           Request(0, 240),
       -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Script/_system.qbs", kGameStart + c.menus +
                                                    "IPageStart 5, 0\n"
                                                    "@2600 = 1\n"
                                                    "IPageEnd 0\n"
                                                    "@2601 = 1\n"
                                                    "Wait 100000\n"));
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kAtPage) == 1; }, 300));
    for (int menu = 0; menu < 16; ++menu) EXPECT_EQ(MenuOpen(menu), menu == c.openAtPage) << "menu " << menu;
    if (c.openAtPage >= 0) {
      EXPECT_EQ(HideList().cursorHideWord, 0x1808000);
      EXPECT_EQ(OverlayOffFlag(), 1);
      EXPECT_EQ(CursorForcedFlag(), 1);
      game.PressKey(kKeyReturn);
      ASSERT_TRUE(game.RunTicks(5));
      EXPECT_EQ(GetRegister(kPageEnded), 0) << "the open menu holds the page";
      CloseMenu(game, c.openAtPage);
    }
    ExpectThePageEndsOnAKey(game);
  }
}

// A page saved with menus 1 and 2 open, menu 1 closed, and the save loaded
// in the same run while menu 2 stands open: the load ends menu 2, the
// loaded page has the words from before the menus, and a close of menu 2
// there keeps them.
TEST(PopupWords, ALoadWhileAMenuStaysOpenKeepsTheWordsFromBeforeTheMenus) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", kGameStart + DefineMenu(1, "0x80000000", 300) +
                                                  DefineMenu(2, "0x80000000", 310) + Request(1, 1) + Request(2, 1) +
                                                  "IPageStart 5, 0\n"
                                                  "If @2500 \"resumed\"\n"
                                                  "ISave 1\n" +
                                                  Request(1, 0) +
                                                  "@2500 = 1\n"
                                                  "ILoad 1\n"
                                                  "Wait 100000\n"
                                                  ":resumed\n"
                                                  "@2600 = 1\n"
                                                  "IPageEnd 0\n"
                                                  "@2601 = 1\n"
                                                  "Wait 100000\n"));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kAtPage) == 1; }, 300));
  EXPECT_FALSE(MenuOpen(1));
  EXPECT_FALSE(MenuOpen(2)) << "the load ended menu 2";
  EXPECT_EQ(HideList().cursorHideWord, 0x1000000);
  CloseMenu(game, 2);
  ExpectThePageEndsOnAKey(game);
}

}  // namespace
}  // namespace emaki::test
