// Popup menus through the program's own start-up: a title menu chosen with
// the mouse and with the keys, and the close box asking the game's quit
// menu, whose first item ends the game. The shown pixels are checked against
// the menu pictures where the script placed them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_session.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/register_file.h"
#include "shell/window_proc.h"
#include "support/popup_game.h"
#include "support/temp_game_dir.h"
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

}  // namespace
}  // namespace emaki::test
