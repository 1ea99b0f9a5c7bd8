// HistoryCtrl: the parts and their layout, the thumb and range bar on the
// track, the buttons' states and cells, the actions of the per-tick update
// and the result word.
#include <string>

#include "services/global_save.h"
#include "text/character_table.h"
#include "ui_fixture.h"

namespace emaki::test {
namespace {

constexpr int kSheet = 1;
// The scripts spell this register out as 300 and the objects as 60 to 65, so a change to any of
// these constants must be made in the script strings too.
constexpr int kResultReg = 300;
// Objects of the parts.
constexpr int kThumb = 60;
constexpr int kBar = 61;
constexpr int kClose = 62;
constexpr int kVoice = 63;
constexpr int kUp = 64;
constexpr int kDown = 65;
// Sheet cells: 0 the track (700, 100, 20, 400), 1 the bar's track, 2 to 6
// the close button's states, 10 to 14 the voice button's, 20 to 24 up,
// 30 to 34 down. Each button cell c is 10 x 10 at (10 c, 0).
constexpr int kTrackX = 700;
constexpr int kTrackY = 100;
constexpr int kTrackWidth = 20;
constexpr int kTrackHeight = 400;

// The fixture builds one sheet and six objects. A test sets the history registers first, because
// the first tick already runs the layout on them, and then reads the objects and the result
// register after each tick.
class BacklogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MakeSurface(kSheet, 800, 600, [](int, int) { return 0xFF808080u; });
    for (int c = 0; c < 40; ++c) cells_[c] = {10 * c, 0, 10, 10, 0, 0};
    // A track cell's rectangle in the sheet also serves as its place on screen: layout puts the
    // thumb at x 700 because cell 0 lies there.
    cells_[0] = {kTrackX, kTrackY, kTrackWidth, kTrackHeight, 0, 0};
    cells_[1] = {740, 100, 10, 200, 0, 0};
    // The all-zero entry closes the table, as the call below is not given the number of cells.
    cells_[40] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(SetSurfaceCells(kSheet, cells_, 1), 1);
    // Buttons placed on screen: close (600, 50), voice (620, 50), up (700, 80), down (700, 510).
    MakeObject(kThumb, kSheet, 0, 0, 0, 0, 1, 1);
    // Thumb and bar start as 1 x 1 at (0, 0), so a position or size found later must come from
    // layout.
    MakeObject(kBar, kSheet, 0, 0, 0, 0, 1, 1);
    MakeObject(kClose, kSheet, 600, 50, 0, 0, 10, 10);
    MakeObject(kVoice, kSheet, 620, 50, 0, 0, 10, 10);
    MakeObject(kUp, kSheet, 700, 80, 0, 0, 10, 10);
    MakeObject(kDown, kSheet, 700, 510, 0, 0, 10, 10);
  }
  // The six parts: the thumb hover-tested on its track (0x200, by the
  // track cell's own rectangle 0x800), the bar laid out only, the buttons
  // hover-tested by their placed rectangle, their state cells from the
  // sheet from layout on (0x20).
  static std::string Parts(const std::string& thumbFlags = "0xB11") {
    // Op 0 clears first, op 1 defines each part and op 15 lays them out last. A button's last
    // number is its cell for state 0, and state n shows that cell plus n.
    return "HistoryCtrl 0, 300\n"
           "HistoryCtrl 1, 300, 0, " +
           thumbFlags +
           ", 60, -1, -1, 1, -1\n"
           "HistoryCtrl 1, 300, 1, 0x11, 61, -1, -1, 1, -1\n"
           "HistoryCtrl 1, 300, 2, 0x121, 62, 1, 2\n"
           "HistoryCtrl 1, 300, 3, 0x121, 63, 1, 10\n"
           "HistoryCtrl 1, 300, 4, 0x121, 64, 1, 20\n"
           "HistoryCtrl 1, 300, 5, 0x121, 65, 1, 30\n"
           "HistoryCtrl 15, 300\n";
  }
  void Registers(int32_t shown, int32_t position, int32_t first = 0, int32_t last = 0) {
    SetRegister(kRegHistoryShown, shown);
    SetRegister(kRegHistoryPosition, position);
    SetRegister(kRegRangeFirst, first);
    SetRegister(kRegRangeLast, last);
    // With channel -1 the voice button is off, so a test that wants it sets the channel after this
    // call.
    SetRegister(kRegVoiceChannel, -1);
  }
  // Layout, then op 64 every tick with the result into 300.
  void StartBacklog() {
    // Op 64 runs once per tick, so after a tick the register holds the report of that single
    // update.
    Start(Parts() + ":u\nHistoryCtrl 64, 300\nWait 1\nJump \"u\"");
    Tick(0, 0);  // definitions, layout and the first update
  }
  static uint32_t Result() { return static_cast<uint32_t>(GetRegister(kResultReg)); }
  // Works for the buttons only, whose cell c starts at x 10 c: a source x of 210 is cell 21.
  static int32_t Cell(int object) { return (*GetObject(object))[kSrcRectX] / 10; }

  SurfaceCell cells_[41]{};
};

// States 1 and 2 form a pair, as do 3 and 4: hovering gives the higher one and leaving the lower.
// State 0 ignores the mouse, and a hovered -1 becomes 0.
TEST_F(BacklogTest, NextStateFromStateAndHover) {
  const struct {
    int32_t state;
    bool hovered;
    int32_t next;
  } cases[] = {{0, false, 0}, {0, true, 0},  {-1, true, 0}, {1, false, 1}, {1, true, 2}, {2, false, 1},
               {2, true, 2},  {3, false, 3}, {3, true, 4},  {4, false, 3}, {4, true, 4}};
  for (const auto& c : cases) EXPECT_EQ(NextPartState(c.state, c.hovered), c.next) << c.state << " " << c.hovered;
}

TEST_F(BacklogTest, LayoutPlacesTheThumbAndTheRangeBarOnTheirTracks) {
  Registers(10, 3, 2, 6);
  Start(Parts());
  Tick(0, 0);
  const ObjectRecord& t = *GetObject(kThumb);
  EXPECT_EQ(t[kPosX], kTrackX);
  EXPECT_EQ(t[kPosY], kTrackY + 3 * kTrackHeight / 10);
  EXPECT_EQ(t[kSrcRectWidth], kTrackWidth);
  // The height is the distance between two entry edges: 100 + 160 = 260 less 100 + 120 = 220 gives
  // 40.
  EXPECT_EQ(t[kSrcRectHeight], kTrackY + 4 * kTrackHeight / 10 - (kTrackY + 3 * kTrackHeight / 10));
  EXPECT_EQ(t[kOriginX], 0);
  EXPECT_EQ(t[kChanged], 1);
  const ObjectRecord& b = *GetObject(kBar);
  EXPECT_EQ(b[kPosX], 740);
  EXPECT_EQ(b[kPosY], 100 + 2 * 200 / 10);
  // The range includes its last entry, hence the 7 for entry 6: the bar runs from 140 to 240.
  EXPECT_EQ(b[kSrcRectHeight], 100 + 7 * 200 / 10 - (100 + 2 * 200 / 10));
  EXPECT_EQ(Result(), 0x80000001u);
}

TEST_F(BacklogTest, IntegerDivisionOfTheTrack) {
  // 3 entries over 400 pixels: 133, 266 with the rests dropped.
  Registers(3, 1);
  Start(Parts());
  Tick(0, 0);
  EXPECT_EQ((*GetObject(kThumb))[kPosY], kTrackY + 133);
  // Subtracting truncated edges leaves no gaps between entries; by the same formula entry 2 would
  // run from 266 to 400 and be 134 high.
  EXPECT_EQ((*GetObject(kThumb))[kSrcRectHeight], 266 - 133);
}

TEST_F(BacklogTest, WithNoEntriesShownNothingIsPlaced) {
  // The entry count is the divisor in the track formula, so 0 has to skip the placing altogether.
  Registers(0, 0);
  Start(Parts());
  Tick(0, 0);
  EXPECT_EQ((*GetObject(kThumb))[kPosX], 0);
  EXPECT_EQ((*GetObject(kThumb))[kChanged], 0);
}

TEST_F(BacklogTest, ScrollUpIsDisabledAtTheFirstEntry) {
  Registers(5, 0);
  StartBacklog();
  EXPECT_EQ(Cell(kUp), 20) << "state 0's cell";
  // Both ways up are tried at position 0, the key here and then a click inside the up button's
  // square.
  for (int t = 0; t < 4; ++t) Tick(0, 0, 0, 0, 0x4, 0x4);
  Tick(705, 85, kLeft, 0, 0, kLeft);
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 0);
  EXPECT_EQ(Result() & kHistoryResultMoved, 0u);
  EXPECT_EQ(Cell(kUp), 20);
  // Down works: the key moves one entry on.
  Tick(0, 0, 0, 0, 0x8, 0x8);
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 1);
  EXPECT_EQ(Result() & kHistoryResultMoved, kHistoryResultMoved);
  // The button's state and the thumb are checked one tick after the move, when the update has seen
  // position 1: the thumb's top is then 100 + 400 / 5 = 180.
  Tick(0, 0);
  EXPECT_EQ(Cell(kUp), 21) << "enabled now: state 1";
  EXPECT_EQ(Result() & kHistoryResultMoved, 0u) << "the report is of one call";
  EXPECT_EQ((*GetObject(kThumb))[kPosY], kTrackY + kTrackHeight / 5) << "the thumb follows";
}

TEST_F(BacklogTest, AHoveredScrollButtonScrollsOnTheLeftButton) {
  // Positions count from 0, so 4 is the last of 5 entries.
  Registers(5, 4);
  StartBacklog();
  EXPECT_EQ(Cell(kDown), 30) << "at the last entry down is off";
  Tick(705, 85, kLeft, 0, 0, kLeft);
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 3);
  EXPECT_EQ(Cell(kUp), 22) << "hovered";
  // The left button away from the button does nothing.
  Tick(300, 300, kLeft, 0, 0, kLeft);
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 3);
}

TEST_F(BacklogTest, ClickingTheTrackMovesToTheEntryUnderTheCursor) {
  Registers(10, 0);
  StartBacklog();
  // Entry 7 spans 380 to 419.
  Tick(kTrackX + 5, 395, kLeft, 0, kLeft);
  // (395 - 100) / 40 is 7 with the rest dropped.
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 7);
  EXPECT_EQ(Result() & kHistoryResultMoved, kHistoryResultMoved);
  Tick(kTrackX + 5, 395, 0, 0, kLeft);
  EXPECT_EQ((*GetObject(kThumb))[kPosY], kTrackY + 7 * 40);
  EXPECT_EQ(Result() & kHistoryResultMoved, 0u) << "already there";
  // Dragging down the track.
  Tick(kTrackX + 5, 499, 0, 0, kLeft);
  // The track's last pixel still gives a valid entry: 399 * 10 / 400 is 9, not 10.
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 9);
  // Without the button held nothing moves.
  Tick(kTrackX + 5, 120);
  // y 120 lies on entry 0, so a position still at 9 shows that the cursor alone moves nothing.
  EXPECT_EQ(GetRegister(kRegHistoryPosition), 9);
}

TEST_F(BacklogTest, TheCancelButtonAnywhereOrAClickOnCloseCloses) {
  // (605, 55) is inside the close button's square and (300, 300) is on no part. The last case
  // shows that hovering without a press does not close.
  const struct {
    int x, y;
    uint32_t pressed;
    bool closes;
  } cases[] = {{300, 300, kCancel, true}, {605, 55, kLeft, true}, {300, 300, kLeft, false}, {605, 55, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.pressed);
    ResetBacklogScreen();
    Registers(5, 2);
    StartBacklog();
    Tick(c.x, c.y);  // hovered before the press
    Tick(c.x, c.y, c.pressed);
    EXPECT_EQ((Result() & kHistoryResultClose) != 0, c.closes);
  }
}

TEST_F(BacklogTest, TheVoiceButtonNeedsAChannelAndTheCharactersVoice) {
  CharacterTable()[5].voiceFlag = 70;
  const struct {
    int32_t channel;
    bool flag;
    int32_t state;
  } cases[] = {{-1, true, 0}, {0, false, 0}, {0, true, 1}, {3, true, 1}, {4, true, 0}, {1000, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << " " << c.flag);
    ResetBacklogScreen();
    Registers(5, 2);
    // The flag is cleared explicitly because the case before may have left it set.
    if (c.flag)
      SetGlobalFlag(70);
    else
      ClearGlobalFlag(70);
    StartBacklog();
    SetRegister(kRegVoiceChannel, c.channel);
    SetRegister(kRegVoiceCharacter, 5);
    // A tick without a press lets the button's state settle and be checked before the click.
    Tick(300, 300);
    EXPECT_EQ(Cell(kVoice), 10 + c.state);
    Tick(300, 300, kLeft);
    EXPECT_EQ((Result() & kHistoryResultVoice) != 0, c.state != 0) << "a click away from the other parts";
  }
  ResetGlobalSave();
}

TEST_F(BacklogTest, AHoveredPartThatTakesThePressKeepsTheVoiceAction) {
  CharacterTable()[5].voiceFlag = 70;
  SetGlobalFlag(70);
  // The two values differ in 0x1000 alone: with it the hovered thumb takes the press and no voice
  // action is reported, without it the voice action still comes through.
  for (const std::string flags : {"0xB11", "0x1B11"}) {
    SCOPED_TRACE(flags);
    ResetBacklogScreen();
    Registers(5, 2);
    Start(Parts(flags) + ":u\nHistoryCtrl 64, 300\nWait 1\nJump \"u\"");
    SetRegister(kRegVoiceChannel, 0);
    SetRegister(kRegVoiceCharacter, 5);
    Tick(0, 0);
    // On the thumb's own entry: no position action either.
    Tick(kTrackX + 5, kTrackY + 2 * 80 + 5, kLeft, 0, kLeft);
    // y 265 lies on entry (265 - 100) / 80 = 2, which is already the position.
    EXPECT_EQ(GetRegister(kRegHistoryPosition), 2);
    EXPECT_EQ((Result() & kHistoryResultVoice) != 0, flags == "0xB11");
  }
  ResetGlobalSave();
}

TEST_F(BacklogTest, TheResultWordKeepsItsLowBitsAndReportsEachOp) {
  // Register 300 is carried from op to op and copied after each one. From 0x7FFF0004 the upper
  // bits are dropped and the 4 stays; op 15 adds 1, op 16 adds 2, op 32 takes the 2 away and op 48
  // the 1. Op 1 leaves the top bit clear, and op 0 clears the whole word.
  Start(
      "@300 = 0x7FFF0004\nHistoryCtrl 15, 300\n@301 = @300\nHistoryCtrl 16, 300\n@302 = @300\n"
      "HistoryCtrl 32, 300\n@303 = @300\nHistoryCtrl 48, 300\n@304 = @300\nHistoryCtrl 1, 300, 7, 1\n@305 = @300\n"
      "HistoryCtrl 0, 300\n@306 = @300");
  Tick(0, 0);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(301)), 0x80000005u);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(302)), 0x80000007u);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(303)), 0x80000005u);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(304)), 0x80000004u);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(305)), 0x4u);
  EXPECT_EQ(GetRegister(306), 0);
}

TEST_F(BacklogTest, ShowAndHideTouchTheFlaggedPartsOnly) {
  Registers(5, 0);
  // The wait puts showing and hiding in separate ticks, so each can be checked.
  Start(Parts() + "HistoryCtrl 16, 300\n@310 = 1\nWait 1\nHistoryCtrl 32, 300");
  Tick(0, 0);
  EXPECT_EQ((*GetObject(kThumb))[kVisible], 1);
  EXPECT_EQ((*GetObject(kClose))[kVisible], 0) << "the close part has no 0x10";
  Tick(0, 0);
  EXPECT_EQ((*GetObject(kThumb))[kVisible], 0);
  EXPECT_EQ((*GetObject(kThumb))[kChanged], 1);
}

TEST_F(BacklogTest, DefiningAPartKeepsTheWordsItIsNotGiven) {
  Start(
      "HistoryCtrl 1, 300, 9, 1, 2, 3, 4\nHistoryCtrl 1, 300, 9, 7\nHistoryCtrl 1, 300, 16, 5, 5\n"
      "HistoryCtrl 1, 300, -1, 5, 5");
  Tick(0, 0);
  const HistoryPart& p = Backlog().parts[9];
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[3], 4);
  // Part numbers 16 and -1 must be refused without writing to another part, so every part but 9
  // has to equal an untouched one.
  for (int i = 0; i < kHistoryPartCount; ++i)
    if (i != 9) {
      EXPECT_EQ(Backlog().parts[static_cast<size_t>(i)], HistoryPart{}) << i;
    }
}

TEST_F(BacklogTest, Op128SetsTheFirstMessageOffsetPair) {
  MessagePage().messageOffsets = {1, 2, 3, 4};
  Start("HistoryCtrl 128, 300, 40, 50, 60");
  Tick(0, 0);
  // The third value, 60, is ignored, and the second pair keeps its 3 and 4.
  EXPECT_EQ(MessagePage().messageOffsets, (std::array<int32_t, 4>{40, 50, 3, 4}));
}

TEST_F(BacklogTest, HistoryCtrlRunsDuringReplay) {
  // Replay is switched on for the main context before the script starts. MenuCtrl statements are
  // skipped in this state, while this one must still take effect.
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  Start("HistoryCtrl 128, 300, 40, 50");
  Tick(0, 0);
  EXPECT_EQ(MessagePage().messageOffsets[0], 40);
}

}  // namespace
}  // namespace emaki::test
