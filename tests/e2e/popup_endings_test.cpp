// Popup menus ended by the other ways a game ends them, through the
// program's own start-up: the clear-all operation with menus open, a load
// (slot or rewind entry) while a non-modal menu stands open, and the event
// with a fresh thumbnail, whose picture a save carries and ILoadReg reads
// back.
#include <gtest/gtest.h>

#include <string>

#include "game_session.h"
#include "movie/movie_slots.h"
#include "sample_model.h"
#include "scene/frame_words.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"
#include "ui/popup_menus.h"

namespace emaki::test {
namespace {

constexpr int kAtPage = 2600;
constexpr int kPageEnded = 2601;
constexpr int kMenusCleared = 2602;
constexpr int kResumed = 2603;
constexpr int kGoOn = 2604;

// The script waits there until the test has looked.
constexpr char kHold[] =
    ":hold\n"
    "Wait 1\n"
    "If @2604 == 0, \"hold\"\n";

// Popup menu `menu` of no items, non-modal, its frame object `object`
// (surface 20 at 100, 100).
std::string DefineMenu(int menu, int object) {
  const std::string m = std::to_string(menu);
  return "ExCmdCtrl -1, 1, " + m + ", 0, 0x80000000, 0\nExCmdCtrl -1, 1, " + m + ", 1, 20, -1, " +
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

// The page waits, and a click ends it.
void ExpectThePageEndsOnAClick(GameSession& game) {
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(GetRegister(kPageEnded), 0) << "the page waits for a click";
  game.ClickMouse(400, 300);
  EXPECT_TRUE(game.RunUntil([] { return GetRegister(kPageEnded) == 1; }, 30)) << "the page never ended";
}

void ExpectNoMenuState() {
  EXPECT_EQ(HideList().cursorHideWord, 0x1000000);
  EXPECT_EQ(OverlayOffFlag(), 0);
  EXPECT_EQ(CursorForcedFlag(), 0);
  EXPECT_EQ(MovieStackDepth(), 0);
}

// ExCmdCtrl -1, 0 with menus open: they close first, the last opened first,
// their objects freed and the words from before the first menu back; then
// every record is zero and the page ends on a click.
TEST(PopupEndings, ClearingTheMenusClosesTheOpenOnes) {
  const struct {
    const char* why;
    std::string opens;
    int open;  // menus open before the clear
  } kCases[] = {
      {"menu 1 open", Request(1, 1), 1},
      {"menus 1 and 2 open", Request(1, 1) + Request(2, 1), 2},
      {"menus 2 and 1 open", Request(2, 1) + Request(1, 1), 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Script/_system.qbs", kGameStart + DefineMenu(1, 300) + DefineMenu(2, 310) + c.opens +
                                                    "IPageStart 5, 0\n"
                                                    "@2600 = 1\n" +
                                                    kHold +
                                                    "ExCmdCtrl -1, 0\n"
                                                    "@2602 = 1\n"
                                                    "Wait 2\n"
                                                    "IPageEnd 0\n"
                                                    "@2601 = 1\n"
                                                    "Wait 100000\n"));
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kAtPage) == 1; }, 300));
    EXPECT_EQ(HideList().cursorHideWord, 0x1808000);
    EXPECT_EQ(MovieStackDepth(), c.open);
    ASSERT_NE(GetObject(300), nullptr);
    SetRegister(kGoOn, 1);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kMenusCleared) == 1; }, 30));
    EXPECT_EQ(GetObject(300), nullptr);
    EXPECT_EQ(GetObject(310), nullptr);
    ExpectNoMenuState();
    for (int menu = 0; menu < kPopupMenuCount; ++menu)
      for (int32_t word : *PopupMenuView(menu)) ASSERT_EQ(word, 0) << "menu " << menu;
    EXPECT_TRUE(PopupRequestQueue().empty());
    ExpectThePageEndsOnAClick(game);
  }
}

// A page saved with the word 0x1000000 and loaded while a non-modal menu,
// opened over another word, stands open: the loaded page has its own words,
// closing the menu there changes nothing, and the page ends on a click.
TEST(PopupEndings, ALoadEndsTheOpenMenus) {
  const struct {
    const char* word;  // before the menu opened
    const char* slot;
  } kCases[] = {
      {"0x2000000", "1"},
      {"0x1800000", "1"},
      {"0x2000000", "0x800000"},
      {"0x1800000", "0x800000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("word ") + c.word + ", slot " + c.slot);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Script/_system.qbs", std::string(kGameStart) + DefineMenu(1, 300) +
                                                    "IPageStart 5, 0\n"
                                                    "If @2500 \"resumed\"\n"
                                                    "ISave " +
                                                    c.slot + "\nCurHideSet " + c.word + "\n" + Request(1, 1) +
                                                    "@2600 = 1\n" + kHold +
                                                    "@2500 = 1\n"
                                                    "ILoad " +
                                                    c.slot +
                                                    "\n"
                                                    "Wait 100000\n"
                                                    ":resumed\n"
                                                    "@2603 = 1\n"
                                                    "Wait 2\n" +
                                                    Request(1, 0) +
                                                    "@2602 = 1\n"
                                                    "IPageEnd 0\n"
                                                    "@2601 = 1\n"
                                                    "Wait 100000\n"));
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kAtPage) == 1; }, 300));
    EXPECT_TRUE(MenuOpen(1));
    EXPECT_EQ(HideList().cursorHideWord, std::stoi(c.word, nullptr, 16) | 0x808000);
    SetRegister(kGoOn, 1);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kResumed) == 1; }, 30));
    EXPECT_FALSE(MenuOpen(1)) << "the load ended the menu";
    EXPECT_EQ(GetObject(300), nullptr);
    ExpectNoMenuState();
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kMenusCleared) == 1; }, 30));
    ExpectNoMenuState();
    ExpectThePageEndsOnAClick(game);
  }
}

// The event with a fresh thumbnail, with register 160 on: its event jump
// saves slot 2, and ILoadReg reads that slot's thumbnail back into
// surface 30. The page's own thumbnail is black (no thumbnail surface); the
// fresh one is the screen: the background 0x806040 in the middle, object 3
// (0x20A0C0 over the bottom-right 100 x 100) and the hidden object 2 (the
// same over the top-left), shown for the picture. Afterwards every object is as shown or hidden as before.
TEST(PopupEndings, TheFreshThumbnailIsTheScreenAndTheObjectsStayAsTheyWere) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs",
                        ":start\n"
                        "SMake 12, 800, 600, 0\n"
                        "SFillR 12, 0, 0, 800, 600, 0xFF806040\n"
                        "CMake 1, 12, 0, 0, 800, 600, 0, 0, 0, 1\n"
                        "CShow 1, 1\n"
                        "SMake 13, 100, 100, 0\n"
                        "SFillR 13, 0, 0, 100, 100, 0xFF20A0C0\n"
                        "CMake 2, 13, 0, 0, 100, 100, 0, 0, 0, 5\n"
                        "CMake 3, 13, 0, 0, 100, 100, 700, 500, 0, 5\n"
                        "CShow 3, 1\n"
                        "@160 = 1\n"
                        "IPageStart 5, 0\n"
                        "Wait 2\n"
                        "ForceJump 1, 0, 1500, \"_system.qbs\", \"saveit\", 0x2000000\n"
                        "@2600 = 1\n"
                        "Wait 100000\n"
                        ":saveit\n"
                        "ISave 2\n"
                        "SMake 30, 120, 90, 0\n"
                        "ILoadReg 0, 2, 0, 0\n"
                        "ScrSnap 33, 30, 0, 0\n"
                        "@2601 = 1\n"
                        "Wait 100000\n"));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kAtPage) == 1; }, 300));
  MoveMouse(400, 590);  // the cursor off the parts of the picture looked at
  ASSERT_TRUE(game.RunTicks(3));
  const int32_t event = PopupRequest(1, kPopupOpEvent);
  PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &event);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kPageEnded) == 1; }, 30));
  EXPECT_EQ(game.SurfacePixel(30, 60, 45) & 0xFFFFFF, 0x806040u) << "the middle";
  EXPECT_EQ(game.SurfacePixel(30, 115, 85) & 0xFFFFFF, 0x20A0C0u) << "object 3";
  EXPECT_EQ(game.SurfacePixel(30, 5, 5) & 0xFFFFFF, 0x20A0C0u) << "object 2, shown for the picture";
  ASSERT_NE(GetObject(1), nullptr);
  EXPECT_EQ((*GetObject(1))[kVisible], 1);
  EXPECT_EQ((*GetObject(2))[kVisible], 0);
  EXPECT_EQ((*GetObject(3))[kVisible], 1);
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(game.ShownPixel(400, 300) & 0xFFFFFF, 0x806040u) << "the screen goes on";
  EXPECT_EQ(game.ShownPixel(50, 50) & 0xFFFFFF, 0x806040u) << "object 2 hidden again";
  EXPECT_EQ(game.ShownPixel(750, 550) & 0xFFFFFF, 0x20A0C0u) << "object 3 still shown";
}

}  // namespace
}  // namespace emaki::test
