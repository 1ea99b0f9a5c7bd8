// Menu and SMenu: hover on the hit picture, press and release, the cancel
// rules, the keys, register 94, polling, the message-hide keys, and the
// family's block of the page snapshot.
#include <array>
#include <string>
#include <vector>

#include "services/page_snapshot.h"
#include "ui_fixture.h"

namespace emaki::test {
namespace {

// The scripts name pictures by number, so a hit picture argument of 2 means kHitA and 3 means
// kHitB; a change here must be carried into the script strings.
constexpr int kItemPicture = 1;
constexpr int kHitA = 2;
constexpr int kHitB = 3;
// Items 0 to 3 use objects 10 to 13. Scripts written out in full below spell these as literals, as
// in SetMenu 1, 11, 1.
constexpr int kFirstItemObject = 10;
constexpr int kCompanion = 20;
// The register that takes the menu's result, written as a literal 100 in the scripts: the item
// number once decided, -1 after a cancel, -2 while a polling menu is undecided.
constexpr int kResult = 100;
// Items i at (100, 100 + 60 i), 200 x 50; the hit pictures are lit on the
// left half of each item only.
constexpr int kItemX = 100;
constexpr int kItemY = 100;
// Ten pixels more than an item's height, so a strip that belongs to no item separates neighbours.
constexpr int kItemStep = 60;
constexpr int kItemWidth = 200;
constexpr int kItemHeight = 50;

// Ten pixels below the top of item i: ItemY(2) is 100 + 120 + 10 = 230, inside the item's rows 220
// to 269.
int ItemY(int i) { return kItemY + kItemStep * i + 10; }
constexpr int kOnItemX = kItemX + 20;   // over the lit half
constexpr int kOffHitX = kItemX + 150;  // inside the item, on the dark half
// Right of the items, which end before x = 300, so with this x no row can hit one.
constexpr int kNowhereX = 600;

// Shared ground for the Menu and SMenu tests. A test starts a script on the main context, feeds it
// mouse and key input one Tick at a time, and reads the outcome from the objects' visible words,
// the registers and the menu state.
class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Four cells of 50 rows stacked in one picture; item i shows the cell that starts at row 50 *
    // i.
    MakeSurface(kItemPicture, kItemWidth, kItemHeight * 4, [](int, int) { return 0xFF336699u; });
    // Low 24 bits decide: the dark half is opaque black.
    const auto hit = [](int x, int) { return x < kItemWidth / 2 ? 0xFF00FF00u : 0xFF000000u; };
    // Laid out like the item picture, so an item's own source place also finds its cell here.
    MakeSurface(kHitA, kItemWidth, kItemHeight * 4, hit);
    // Twice as wide, with the map in the right half and zeros in the left. Reading it at an item's
    // own source place, x = 0, would never hit; only the offset in the work words reaches lit
    // pixels.
    MakeSurface(kHitB, kItemWidth * 2, kItemHeight * 4,
                [&](int x, int y) { return x >= kItemWidth ? hit(x - kItemWidth, y) : 0u; });
    for (int i = 0; i < 4; ++i) {
      ObjectRecord& o = MakeObject(kFirstItemObject + i, kItemPicture, kItemX, kItemY + kItemStep * i, 0,
                                   kItemHeight * i, kItemWidth, kItemHeight);
      // Picture B holds the hit map at the work words' place.
      o[kWorkWords] = kItemWidth;
      // For item 2 the two work words are 200 and 100: the right half, third cell.
      o[kWorkWords + 1] = kItemHeight * i;
    }
    MakeObject(kCompanion, kItemPicture, 0, 0, 0, 0, 10, 10, 1);
  }
  // The items 0 to 3 set up in `family` ("" or "S"), then the command.
  void StartMenu(const std::string& command, const std::string& family = "", const std::string& extra = "") {
    // MenuInit comes first, then the items, then the extra statements. The command goes last
    // because a waiting Menu holds the script, and statements after it would not run until it
    // ends.
    std::string s = family + "MenuInit\n";
    for (int i = 0; i < 4; ++i)
      s += "Set" + family + "Menu " + std::to_string(i) + ", " + std::to_string(kFirstItemObject + i) + ", 1\n";
    s += extra + command;
    Start(s);
  }
  // Between the cases of a table: the menus as at start, no item lit.
  static void Again() {
    // The menu reset is paired with clearing the visible words by hand, so a picture lit by one
    // case cannot pass for lit in the next.
    ResetSelectionMenus();
    for (int i = 0; i < 4; ++i) (*GetObject(kFirstItemObject + i))[kVisible] = 0;
  }
  // An item counts as lit when its object is visible.
  static bool Lit(int i) { return (*GetObject(kFirstItemObject + i))[kVisible] != 0; }
  // Reads the Menu state only; SMenu keeps its own arrays, so this says nothing about an SMenu
  // item.
  static int32_t State(int i) { return MainSelectionMenu().itemStates[static_cast<size_t>(i)]; }
};

TEST_F(MenuTest, AnItemLightsOnlyOverTheLitPixelsOfItsHitPicture) {
  // The arguments are the item count, the result register, the flags and the hit picture. With
  // flags 0 no cancel rule applies, so one waiting menu serves the whole table.
  StartMenu("Menu 4, 100, 0, 2");
  const struct {
    int x, y;
    int lit;  // -1 none
    const char* why;
  } cases[] = {
      {kOnItemX, ItemY(1), 1, "lit half of item 1"},
      {kOffHitX, ItemY(1), -1, "low 24 bits 0: opaque black is no hit"},
      {kOnItemX, ItemY(0) - 20, -1, "between the items"},
      {kOnItemX, ItemY(3), 3, "item 3"},
      {kNowhereX, ItemY(2), -1, "outside every item"},
  };
  for (const auto& c : cases) {
    Tick(c.x, c.y);
    // All four items are checked, so a case also fails when the item lit by the case before it
    // stays lit.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Lit(i), i == c.lit) << c.why << ", item " << i;
    if (c.lit >= 0) {
      EXPECT_NE(State(c.lit) & kMenuItemUnderMouse, 0) << c.why;
    }
  }
  EXPECT_FALSE(Finished());
}

TEST_F(MenuTest, HitPictureBIsReadAtTheWorkWordsAndTheObjectIsPutBack) {
  // The first hit picture is -1, which leaves picture 3 as the only source of hits.
  StartMenu("Menu 4, 100, 0, -1, 3");
  const ObjectRecord before = *GetObject(kFirstItemObject + 2);
  Tick(kOnItemX, ItemY(2));
  EXPECT_TRUE(Lit(2));
  ObjectRecord after = *GetObject(kFirstItemObject + 2);
  // Visibility and the changed mark are copied back from the earlier record, so that comparing
  // whole records catches any other word the hit test altered and did not restore.
  after[kVisible] = before[kVisible];
  after[kChanged] = before[kChanged];
  EXPECT_EQ(after.words, before.words) << "only the lit picture's visibility changes";
}

TEST_F(MenuTest, WithoutHitPicturesNothingLightsButKeysStillMove) {
  StartMenu("Menu 4, 100, 0");
  Tick(kOnItemX, ItemY(1));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Lit(i));
  Click(kOnItemX, ItemY(1));
  EXPECT_FALSE(Finished()) << "no item is under the mouse";
  // Next with nothing under the mouse starts from the last item: item 0.
  Tick(kNowhereX, 0, 0, 0, 0, 0x2);
  // A key puts the cursor a quarter of the item's height in from its top left corner, on both
  // axes. 50 / 4 is 12 in integers, so item 0 gives (112, 112).
  EXPECT_EQ(GetCursorPos().x, kItemX + kItemHeight / 4);
  EXPECT_EQ(GetCursorPos().y, kItemY + kItemHeight / 4);
}

TEST_F(MenuTest, TheDecisionComesOnTheReleaseOverThePressedItem) {
  StartMenu("Menu 4, 100, 0x2, 2");
  Tick(kOnItemX, ItemY(3));
  // After the position, Tick takes the buttons pressed, released and held, then the repeating
  // keys. A press is reported in one tick only; the ticks after it carry the button as held.
  Tick(kOnItemX, ItemY(3), kLeft);
  for (int t = 0; t < 3; ++t) Tick(kOnItemX, ItemY(3), 0, 0, kLeft);
  EXPECT_FALSE(Finished()) << "pressed and held: no decision yet";
  EXPECT_FALSE(Sounding(kDecideChannel));
  Tick(kOnItemX, ItemY(3), 0, kLeft);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(GetRegister(kResult), 3);
  EXPECT_TRUE(Sounding(kDecideChannel));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(Lit(i)) << i;
    EXPECT_EQ(State(i) & (kMenuItemLit | kMenuItemUnlit), kMenuItemUnlit) << i;
  }
  // The decision also clears the press and the started mark, so the next menu does not inherit
  // them.
  EXPECT_EQ(MainSelectionMenu().pressedItem, -1);
  EXPECT_EQ(MainSelectionMenu().started, 0);
}

// The press is on item 2 and the release on item 3. Without flag 0x40 the menu goes on waiting;
// with it the mismatch cancels and stores -1.
TEST_F(MenuTest, AReleaseOverAnotherItemDecidesNothing) {
  const struct {
    int flags;
    bool cancels;
  } cases[] = {{0x0, false}, {0x40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Again();
    StartMenu("Menu 4, 100, " + std::to_string(c.flags) + ", 2");
    // The sentinel tells a menu that left the register alone, 77, from one that stored a result.
    SetRegister(kResult, 77);
    Tick(kOnItemX, ItemY(2), kLeft);
    Tick(kOnItemX, ItemY(3), 0, kLeft);
    EXPECT_EQ(Finished(), c.cancels);
    EXPECT_EQ(GetRegister(kResult), c.cancels ? -1 : 77);
    if (c.cancels) continue;
    // A press and a release on item 3 then decides 3.
    Click(kOnItemX, ItemY(3));
    // The failed pair leaves no trace: a new press and release on one item decides as usual.
    EXPECT_TRUE(Finished());
    EXPECT_EQ(GetRegister(kResult), 3);
  }
}

TEST_F(MenuTest, ADisabledItemLightsButIsNeitherDecidedNorReachedByKeys) {
  // Item 1 disabled through MenuStsSet's or.
  Start(
      "MenuInit\nSetMenu 0, 10, 1\nSetMenu 1, 11, 1\nSetMenu 2, 12, 1\nMenuStsSet 1, 0x40000000, 1\nMenu 3, 100, 0, 2");
  // Hovering and deciding are separate: the disabled bit keeps the item out of clicks and key
  // moves, not out of lighting.
  Tick(kOnItemX, ItemY(1));
  EXPECT_TRUE(Lit(1)) << "it still lights";
  Click(kOnItemX, ItemY(1));
  EXPECT_FALSE(Finished());
  // From item 0, next skips item 1.
  Tick(kOnItemX, ItemY(0));
  Tick(kOnItemX, ItemY(0), 0, 0, 0, 0x8);
  // Item 2 stands at 100 + 120 + 12 = 232; stopping at the disabled item 1 would give 172.
  EXPECT_EQ(GetCursorPos().y, kItemY + 2 * kItemStep + kItemHeight / 4);
  // From item 2, previous skips item 1 too.
  Tick(kOnItemX, ItemY(2), 0, 0, 0, 0x4);
  EXPECT_EQ(GetCursorPos().y, kItemY + kItemHeight / 4);
}

// Bits 0x4 and 0x40000000 step back; 0x2, 0x8 and 0x80000000 step forward. Both directions wrap:
// forward from item 3 gives item 0, back from item 0 gives item 3. With no item under the mouse,
// back lands on 3 and forward on 0.
TEST_F(MenuTest, KeysWalkCyclicallyFromTheItemUnderTheMouse) {
  const struct {
    int from;  // -1: nothing under the mouse
    uint32_t repeat;
    int to;
  } cases[] = {
      {1, 0x4, 0}, {0, 0x4, 3}, {-1, 0x4, 3}, {1, 0x40000000, 0},
      {2, 0x8, 3}, {3, 0x2, 0}, {-1, 0x8, 0}, {3, 0x80000000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << std::hex << c.repeat);
    Again();
    StartMenu("Menu 4, 100, 0, 2");
    const int x = c.from >= 0 ? kOnItemX : kNowhereX;
    const int y = c.from >= 0 ? ItemY(c.from) : 0;
    // Mouse position and key arrive in the same tick, so the hover must be worked out before the
    // key for the step to start from the item in the case.
    Tick(x, y, 0, 0, 0, c.repeat);
    EXPECT_EQ(GetCursorPos().x, kItemX + kItemHeight / 4);
    EXPECT_EQ(GetCursorPos().y, kItemY + kItemStep * c.to + kItemHeight / 4);
  }
}

TEST_F(MenuTest, KeysWithoutAnotherItemOrWithoutItemsMoveNothing) {
  for (const std::string& command : {std::string("Menu 1, 100, 0, 2"), std::string("Menu 0, 100, 0, 2")}) {
    SCOPED_TRACE(command);
    Again();
    StartMenu(command);
    Tick(kOnItemX, ItemY(0), 0, 0, 0, 0x8);
    Tick(kOnItemX, ItemY(0), 0, 0, 0, 0x4);
    // The mouse starts at (120, 110), while a move onto item 0 would put it at (112, 112), so
    // staying put and moving to the same item can be told apart.
    EXPECT_EQ(GetCursorPos().x, kOnItemX);
    EXPECT_EQ(GetCursorPos().y, ItemY(0));
    EXPECT_FALSE(Finished());
  }
}

// With the mouse on no item the first arrow reaches the first enabled item
// in its direction, also when it is the only one or the far one; the key
// that decides then decides it.
TEST_F(MenuTest, TheArrowsReachEveryEnabledItemFromNowhere) {
  const struct {
    const char* why;
    std::string family;
    std::string menu;  // after MenuInit
    uint32_t repeat;
    int to;
  } cases[] = {
      {"one-item Menu, down", "", "SetMenu 0, 10, 1\nMenu 1, 100, 0, 2", 0x8, 0},
      {"one-item Menu, up", "", "SetMenu 0, 10, 1\nMenu 1, 100, 0, 2", 0x4, 0},
      {"one-item SMenu, down", "S", "SetSMenu 0, 10, 1\nSMenu 1, 100, 0, 2", 0x8, 0},
      {"one-item SMenu, up", "S", "SetSMenu 0, 10, 1\nSMenu 1, 100, 0, 2", 0x4, 0},
      {"only the last enabled, down", "",
       "SetMenu 0, 10, 1\nSetMenu 1, 11, 1\nSetMenu 2, 12, 1\nMenuStsSet 0, 0x40000000, 1\n"
       "MenuStsSet 1, 0x40000000, 1\nMenu 3, 100, 0, 2",
       0x8, 2},
      {"only the last enabled, up", "",
       "SetMenu 0, 10, 1\nSetMenu 1, 11, 1\nSetMenu 2, 12, 1\nMenuStsSet 0, 0x40000000, 1\n"
       "MenuStsSet 1, 0x40000000, 1\nMenu 3, 100, 0, 2",
       0x4, 2},
      {"only the first enabled, up", "",
       "SetMenu 0, 10, 1\nSetMenu 1, 11, 1\nSetMenu 2, 12, 1\nMenuStsSet 1, 0x40000000, 1\n"
       "MenuStsSet 2, 0x40000000, 1\nMenu 3, 100, 0, 2",
       0x4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Again();
    // StartMenu is not used here, because it would set up and enable all four items.
    Start(c.family + "MenuInit\n" + c.menu);
    Tick(kNowhereX, 0, 0, 0, 0, c.repeat);
    const CursorPosition to{kItemX + kItemHeight / 4, kItemY + kItemStep * c.to + kItemHeight / 4};
    // The later ticks place the mouse at this point, so a wrong position ends the test here
    // instead of failing again in each check below.
    ASSERT_EQ(GetCursorPos().x, to.x);
    ASSERT_EQ(GetCursorPos().y, to.y);
    // The mouse now over the item's lit half: it lights, and the decide
    // button (bit 0x10) decides it.
    Tick(to.x, to.y);
    // A key only moves the cursor. The item lights in the next tick, as the point 12 pixels in
    // from its corner lies in the lit left half.
    EXPECT_TRUE(Lit(c.to));
    Tick(to.x, to.y, 0x10);
    Tick(to.x, to.y, 0, 0x10);
    EXPECT_TRUE(Finished());
    EXPECT_EQ(GetRegister(kResult), c.to);
  }
}

// Flag 0x4 lets the cancel button cancel and 0x8 adds its sound; 0x10 cancels once the mouse is
// outside the rectangle and 0x20 adds the sound. A sound flag alone cancels nothing. The rectangle
// is given as position and size: 50 + 300 puts its right edge at 350, so x = 349 is inside and 360
// outside.
TEST_F(MenuTest, TheCancelRulesEachNeedTheirFlag) {
  const struct {
    const char* command;
    int x, y;
    uint32_t released;
    bool cancels;
    int soundChannel;
  } cases[] = {
      {"Menu 4, 100, 0x4, 2", kNowhereX, 0, kCancel, true, -1},
      {"Menu 4, 100, 0xC, 2", kNowhereX, 0, kCancel, true, kCancelChannel},
      {"Menu 4, 100, 0x0, 2", kNowhereX, 0, kCancel, false, -1},
      {"SetMenuRect 50, 50, 300, 300\nMenu 4, 100, 0x30, 2", 360, 60, 0, true, kCancelChannel},
      {"SetMenuRect 50, 50, 300, 300\nMenu 4, 100, 0x10, 2", 349, 60, 0, false, -1},
      {"SetMenuRect 50, 50, 300, 300\nMenu 4, 100, 0x20, 2", 360, 60, 0, false, -1},
      // SMenu's rectangle is never set: empty, so 0x10 cancels at once.
      {"SMenu 4, 100, 0x10, 2", kOnItemX, ItemY(0), 0, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Again();
    // A cancel sound still running from the case before would otherwise be counted for this one.
    Hush();
    // Only a command that begins with SMenu counts. The SetMenuRect cases also begin with S but
    // belong to Menu.
    const bool simple = std::string(c.command).rfind("SMenu", 0) == 0;
    StartMenu(c.command, simple ? "S" : "");
    SetRegister(kResult, 77);
    Tick(c.x, c.y, 0, c.released);
    EXPECT_EQ(Finished(), c.cancels);
    EXPECT_EQ(GetRegister(kResult), c.cancels ? -1 : 77);
    EXPECT_EQ(Sounding(kCancelChannel), c.soundChannel == kCancelChannel);
  }
}

TEST_F(MenuTest, ALitItemSoundsOnlyWithItsFlag) {
  for (const int flags : {0, 1}) {
    SCOPED_TRACE(flags);
    Again();
    Hush();
    StartMenu("Menu 4, 100, " + std::to_string(flags) + ", 2");
    Tick(kOnItemX, ItemY(0));
    EXPECT_EQ(Sounding(kMoveChannel), flags == 1);
    // The channel is silenced before the second tick, so a sound heard after it could only be a
    // new one, not the rest of the first.
    Hush();
    Tick(kOnItemX, ItemY(0));
    EXPECT_FALSE(Sounding(kMoveChannel)) << "an item already lit does not sound again";
  }
}

TEST_F(MenuTest, Register94BlocksAMenuClickAndNotAnSMenuOne) {
  for (const std::string family : {"", "S"}) {
    SCOPED_TRACE(family + "Menu");
    Again();
    StartMenu(family + "Menu 4, 100, 0, 2", family);
    // With register 94 set, Menu ignores the left button, while SMenu does not look at the
    // register and decides at once.
    SetRegister(94, 1);
    Click(kOnItemX, ItemY(2));
    EXPECT_EQ(Finished(), family == "S");
    if (family == "S") {
      EXPECT_EQ(GetRegister(kResult), 2);
    }
    // The other press buttons still count for Menu.
    if (family.empty()) {
      // Bit 0x4000 is another button that decides, and the register does not hold it back.
      Tick(kOnItemX, ItemY(2), 0x4000);
      Tick(kOnItemX, ItemY(2), 0, 0x4000);
      EXPECT_TRUE(Finished());
      EXPECT_EQ(GetRegister(kResult), 2);
    }
    SetRegister(94, 0);
  }
}

// Flag 0x8000 makes Menu return at once with -2 instead of waiting. The script loops over it once
// a tick, counting the calls in register 101, and leaves the loop when register 100 holds anything
// else.
TEST_F(MenuTest, APollingMenuStoresMinusTwoUntilDecided) {
  Start(
      "MenuInit\nSetMenu 0, 10, 1\nSetMenu 1, 11, 1\n"
      ":poll\nMenu 2, 100, 0x8000, 2\n@101 = @101 + 1\nIf @100 != -2 \"done\"\nWait 1\nJump \"poll\"\n:done");
  for (int t = 0; t < 5; ++t) {
    Tick(kNowhereX, 0);
    EXPECT_EQ(GetRegister(kResult), -2) << t;
  }
  EXPECT_EQ(GetRegister(101), 5) << "every call returned at once";
  // Press and release fall into two separate calls of Menu, the sixth and the seventh. The pressed
  // item must outlive the first of them, which is why MenuInit stands before the label and not in
  // the loop.
  Tick(kOnItemX, ItemY(1), kLeft);
  EXPECT_EQ(GetRegister(kResult), -2);
  Tick(kOnItemX, ItemY(1), 0, kLeft);
  EXPECT_EQ(GetRegister(kResult), 1);
  EXPECT_TRUE(Finished());
}

TEST_F(MenuTest, SMenuForcesTheCursorWhileItWaits) {
  StartMenu("SMenu 4, 100, 0, 2", "S");
  Tick(kNowhereX, 0);
  EXPECT_EQ(CursorForcedFlag(), 1);
  Click(kOnItemX, ItemY(0));
  EXPECT_TRUE(Finished());
  EXPECT_EQ(CursorForcedFlag(), 0);
  // Its arrays are its own.
  EXPECT_EQ(MainSelectionMenu().itemObjects[0], 0);
  EXPECT_EQ(SimpleSelectionMenu().itemObjects[0], kFirstItemObject);
}

// Flag 0x40 with a release that had no press: Menu needs a pressed item before it can cancel,
// SMenu does not.
TEST_F(MenuTest, SMenuCancelsAStrayReleaseAlsoWithoutAPress) {
  for (const std::string family : {"", "S"}) {
    SCOPED_TRACE(family + "Menu");
    Again();
    StartMenu(family + "Menu 4, 100, 0x40, 2", family);
    Tick(kOnItemX, ItemY(1), 0, kLeft);
    EXPECT_EQ(Finished(), family == "S");
  }
}

TEST_F(MenuTest, TheHideKeyHidesTheMenuAndItWaitsUntilShownAgain) {
  StartMenu("Menu 4, 100, 0, 2", "", "MenuCSet 20\n");
  Tick(kOnItemX, ItemY(1));
  // Without this check the dark item after the hide request would prove nothing.
  ASSERT_TRUE(Lit(1));
  // The waiting menu takes the request in its next tick: it clears the request, unlights the item
  // although the mouse is still on it, and hides the companions, marking them changed.
  HideList().hideRequest = 1;
  Tick(kOnItemX, ItemY(1));
  EXPECT_EQ(HideList().hiddenState, 1);
  EXPECT_EQ(HideList().hideRequest, 0);
  EXPECT_FALSE(Lit(1));
  EXPECT_EQ((*GetObject(kCompanion))[kVisible], 0);
  EXPECT_EQ((*GetObject(kCompanion))[kChanged], 1);
  // Hidden: a click decides nothing and nothing lights.
  Click(kOnItemX, ItemY(1));
  EXPECT_FALSE(Finished());
  EXPECT_FALSE(Lit(1));
  // Showing and hovering happen in one tick: the companion returns and the item under the mouse
  // lights again at once.
  HideList().showRequest = 1;
  Tick(kOnItemX, ItemY(1));
  EXPECT_EQ(HideList().hiddenState, 0);
  EXPECT_EQ((*GetObject(kCompanion))[kVisible], 1);
  EXPECT_TRUE(Lit(1));
  Click(kOnItemX, ItemY(1));
  EXPECT_TRUE(Finished());
  EXPECT_EQ(GetRegister(kResult), 1);
}

TEST_F(MenuTest, AlwaysAndNeverLitItems) {
  Start(
      "MenuInit\nSetMenu 0, 10, 1\nSetMenu 1, 11, 1\nMenuStsSet 0, 0x8000000, 1\nMenuStsSet 1, 0x4000000, 1\n"
      "Menu 2, 100, 0, 2");
  Tick(kNowhereX, 0);
  EXPECT_TRUE(Lit(0)) << "bit 27 lights without the mouse";
  Tick(kOnItemX, ItemY(1));
  EXPECT_FALSE(Lit(1)) << "bit 26 never lights";
  // Being under the mouse is recorded apart from being lit, and the decision goes by that record,
  // so an item that stays dark can still be chosen.
  EXPECT_NE(State(1) & kMenuItemUnderMouse, 0);
  Click(kOnItemX, ItemY(1));
  EXPECT_EQ(GetRegister(kResult), 1) << "but it can be decided";
}

// None of these statements waits, so a single tick runs them all. The second MenuCSet 5 adds
// nothing, and removing 6 closes the gap, which leaves 5 and 7.
TEST_F(MenuTest, CompanionListAndItemStates) {
  Start(
      "MenuCSet 5\nMenuCSet 6\nMenuCSet 5\nMenuCSet 7\nMenuCReset 6\n"
      "SetMenu 3, 40, 2\nMenuStsSet 3, 0x30, 1\nMenuStsSet 3, 0x10, 2\nMenuStsGet 3, 200\n"
      "MenuStsSet 4, 9, 0\nMenuStsGet 4, 201\n"
      // Indices past the table are refused.
      "SetMenu 32, 41, 1\nMenuStsSet 32, 1, 0\nMenuStsSet -1, 1, 0\n@202 = 5\nMenuStsGet 40, 202\n"
      "SetMenuRect 10, 20, 30, 40");
  Tick(0, 0);
  const SelectionMenu& m = MainSelectionMenu();
  EXPECT_EQ(m.companionCount, 2);
  EXPECT_EQ(m.companions[0], 5);
  EXPECT_EQ(m.companions[1], 7);
  EXPECT_EQ(m.itemObjects[3], 40);
  EXPECT_EQ(m.itemEnabled[3], 2);
  // The last argument of MenuStsSet picks the operation: 1 sets bits, 2 clears them, 0 replaces
  // the word. Setting 0x30 and clearing 0x10 leaves 0x20, beside the top bit that was already
  // there.
  EXPECT_EQ(GetRegister(200), INT32_MIN | 0x20);
  EXPECT_EQ(GetRegister(201), 9);
  // A refused MenuStsGet leaves its register alone, and the script goes on to the next statement.
  EXPECT_EQ(GetRegister(202), 5);
  // Stored as edges: 10 + 30 gives right 40, 20 + 40 gives bottom 60.
  EXPECT_EQ(m.rect, (Rect{10, 20, 40, 60}));
}

TEST_F(MenuTest, TheCompanionListHoldsSixteenAndResetEmptiesIt) {
  std::string s;
  for (int i = 0; i < 20; ++i) s += "MenuCSet " + std::to_string(100 + i) + "\n";
  // The Wait splits the script over two ticks, so the full list can be seen before -1 empties it.
  Start(s + "Wait 1\nMenuCReset -1");
  Tick(0, 0);
  EXPECT_EQ(MainSelectionMenu().companionCount, 16);
  // The first sixteen stay, 100 to 115; the last four are dropped without pushing out older ones.
  EXPECT_EQ(MainSelectionMenu().companions[15], 115);
  Tick(0, 0);
  EXPECT_EQ(MainSelectionMenu().companionCount, 0);
}

TEST_F(MenuTest, ReplayLeavesEveryMenuCommandWithoutEffect) {
  // Set before the script starts, so that MenuInit and the SetSMenu statements are skipped as well
  // as the wait.
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  StartMenu("SMenu 4, 100, 0, 2", "S");
  Tick(kOnItemX, ItemY(0));
  EXPECT_TRUE(Finished()) << "the command returned at once";
  EXPECT_EQ(SimpleSelectionMenu().itemObjects[0], 0);
  EXPECT_EQ(CursorForcedFlag(), 1) << "SMenu forces the cursor also in replay";
}

// Every command of the Menu family, run in the replay of a past page,
// leaves the family as it was; the same statement outside the replay
// changes what it is looked at by.
TEST_F(MenuTest, ReplayLeavesEveryMenuFamilyCommandWithoutEffect) {
  // These watch item 2, the one the statements change. StartMenu has given it object 12, so
  // SetMenu 2, 42, 1 shows a difference.
  const auto items = [] {
    const SelectionMenu& m = MainSelectionMenu();
    return std::vector<int32_t>{m.itemObjects[2], m.itemEnabled[2], m.itemStates[2], m.companionCount, m.companions[0]};
  };
  const auto result = [] { return std::vector<int32_t>{GetRegister(kResult)}; };
  const auto rect = [] {
    const Rect& r = MainSelectionMenu().rect;
    return std::vector<int32_t>{r.left, r.top, r.right, r.bottom};
  };
  const struct {
    const char* prepare;
    const char* statement;
    // A plain function pointer; the plus sign before each lambda in the table converts it, which
    // works because they capture nothing.
    std::vector<int32_t> (*look)();
  } cases[] = {
      {"SetMenu 2, 42, 1\nMenuCSet 9", "MenuInit", +items},
      {"", "SetMenu 2, 42, 1", +items},
      {"", "MenuCSet 9", +items},
      {"MenuCSet 9", "MenuCReset -1", +items},
      {"MenuCSet 9", "MenuCReset 9", +items},
      {"SetMenu 2, 42, 1", "MenuStsSet 2, 0x800, 1", +items},
      {"SetMenu 2, 42, 1", "MenuStsGet 2, 100", +result},
      {"", "Menu 4, 100, 0x8000, 2", +result},
      {"", "SetMenuRect 1, 2, 3, 4", +rect},
  };
  for (const auto& c : cases) {
    for (bool replay : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.statement << (replay ? " in the replay" : " outside it"));
      Again();
      // Outside the replay, MenuStsGet replaces this 77 with the item's state and the polling Menu
      // replaces it with -2.
      SetRegister(kResult, 77);
      StartMenu(c.prepare);
      Tick(kOnItemX, ItemY(0));
      const std::vector<int32_t> before = c.look();
      if (replay) {
        // Switched on only after the preparation has run, since the replay would skip those
        // statements too.
        ScriptRun().runModeFlags |= kRunModeReplay;
        ScriptRun().replayObject = kMainContextObject;
      }
      Start(c.statement);
      Tick(kOnItemX, ItemY(0));
      EXPECT_TRUE(Finished()) << "the command returned at once";
      // Clearing the flag is enough to lift the replay, although replayObject keeps its value; the
      // next round's preparation relies on that.
      ScriptRun().runModeFlags &= ~kRunModeReplay;
      if (replay) {
        EXPECT_EQ(c.look(), before);
      } else {
        EXPECT_NE(c.look(), before);
      }
    }
  }
}

// The block is made of 32-bit words, low byte first: 32 objects at 0, 32 enabled words at 128, 32
// companion places at 256, the count at 384, 32 states at 388 and the rectangle's four edges from
// 516. The word at 528 is the bottom edge, 2 + 4 = 6.
TEST_F(MenuTest, TheSnapshotBlockKeepsTheMenuFamily) {
  Start("SetMenu 2, 42, 1\nMenuStsSet 2, 0x800, 1\nMenuCSet 9\nSetMenuRect 1, 2, 3, 4");
  Tick(0, 0);
  std::array<uint8_t, kMenuSnapshotSize> block{};
  SaveMenuSnapshot(block.data());
  const auto word = [&](size_t at) {
    return static_cast<int32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 | block[at + 3] << 24);
  };
  // Page snapshot offsets 85368 on: objects, enabled, companions (32), count, states, rectangle.
  EXPECT_EQ(word(2 * 4), 42);
  EXPECT_EQ(word(128 + 2 * 4), 1);
  EXPECT_EQ(word(256), 9);
  EXPECT_EQ(word(384), 1);
  EXPECT_EQ(word(388 + 2 * 4), INT32_MIN | 0x800);
  EXPECT_EQ(word(516), 1);
  EXPECT_EQ(word(528), 6);
  // Emptied first, so that the values read afterwards can only have come from the block.
  ResetSelectionMenus();
  ASSERT_TRUE(CheckMenuSnapshot(block.data()));
  RestoreMenuSnapshot(block.data());
  EXPECT_EQ(MainSelectionMenu().itemObjects[2], 42);
  EXPECT_EQ(MainSelectionMenu().companions[0], 9);
  EXPECT_EQ(MainSelectionMenu().rect, (Rect{1, 2, 4, 6}));
  // A companion count past the list is refused.
  block[384] = 17;
  EXPECT_FALSE(CheckMenuSnapshot(block.data()));
  // With the top byte also 0xFF the count reads as a negative number, so the check needs a lower
  // bound as well as the limit of sixteen.
  block[384] = 0xFF;
  block[387] = 0xFF;
  EXPECT_FALSE(CheckMenuSnapshot(block.data()));
}

}  // namespace
}  // namespace emaki::test

namespace emaki::test {
namespace {

// Through the page snapshot's own record and check, with the hooks the
// start-up installs.
TEST_F(MenuTest, APageSnapshotWithTooManyCompanionsIsRefused) {
  SetHook(&PageSnapshotHooks::saveMenus, SaveMenuSnapshot);
  SetHook(&PageSnapshotHooks::checkMenus, CheckMenuSnapshot);
  SetHook(&PageSnapshotHooks::restoreMenus, RestoreMenuSnapshot);
  Start("SetMenu 5, 77, 1\nMenuCSet 3\nMenuCSet 4");
  Tick(0, 0);
  RecordPageSnapshot(false);
  PageSnapshotImage image = PageSnapshot();
  // The low byte of item 5's object; 77 and the count of 2 each fit in the first byte of their
  // word.
  EXPECT_EQ(image[kSnapshotMenu + 5 * 4], 77);
  EXPECT_EQ(image[kSnapshotMenu + 384], 2);
  EXPECT_TRUE(CheckPageSnapshot(image));
  // The same image passed with a count of 2, so the refusal comes from this byte alone and shows
  // that the page check calls the menu check.
  image[kSnapshotMenu + 384] = 17;
  EXPECT_FALSE(CheckPageSnapshot(image));
  // The hooks and the recorded page outlive the test and would carry over into later ones.
  ClearHooks<PageSnapshotHooks>();
  ResetPageSnapshot();
}

}  // namespace
}  // namespace emaki::test
