// IPageEnd: the read mark, wait 0, the key wait, skip pacing, auto mode,
// message hiding, the wait mark and the replay's way through its pages.
#include <string>
#include <vector>

#include "pagecycle/page_cycle_fixture.h"
#include "script/object_table.h"

namespace emaki {
namespace {

using test::PageCycleTest;

constexpr uint32_t kAdvanceButton = 0x1;  // in the second MsgKeySet mask

class PageEndTest : public PageCycleTest {
 protected:
  // The advance button and the end-page-wait state are what let a press end a page. With the state
  // at 0, as one test below sets it, the same press leaves the page waiting.
  void SetUp() override {
    PageCycleTest::SetUp();
    MessageKeys& keys = MessageKeyTable();
    keys.masks[1] = kAdvanceButton;
    keys.state = kKeyStateEndPageWait;
  }
};

// The second operand of IPageEnd is the wait. At 0 the page closes and the script runs on without
// giving up the tick, so a single Tick() reaches the RegSet.
TEST_F(PageEndTest, WaitZeroMarksThePageReadAndGoesOnAtOnce) {
  SetPages({{12, 1, 0, 0}});
  StartMain("IPageStart 12, 0\nIPageEnd 0, 0\nRegSet 100, 1");
  // Both flags start at 1 so that the zeros checked below prove they were cleared, not merely left
  // alone.
  Window0().waitKeyHeld = 1;
  Window0().waitStarted = 1;
  runner.Tick();
  EXPECT_EQ(TestReadPage(12), 1);
  EXPECT_EQ(MessagePage().currentPage, -1);
  EXPECT_EQ(runner.Reg(100), 1);  // the same tick
  EXPECT_EQ(Window0().waitKeyHeld, 0);
  EXPECT_EQ(Window0().waitStarted, 0);
}

// An advance ends the script's turn, so the RegSet after a page end shows one tick later: the
// press in tick 2 closes page 1, and register 100 turns 1 in tick 3. In that tick page 2 starts
// its wait with the button still down, which raises waitKeyHeld. The flag drops on the release in
// tick 5, and the press in tick 7 is the one that counts.
TEST_F(PageEndTest, AKeyHeldThroughThePageEndMustBeReleasedAndPressedAgain) {
  SetPages({{1, 1, 0, 0}, {2, 1, 0, 0}});
  StartMain("IPageStart 1, 0\nIPageEnd 0\nRegSet 100, 1\nIPageStart 2, 0\nIPageEnd 0\nRegSet 101, 1");
  struct Step {
    uint32_t slowRepeat;
    int32_t currentPage;
    int32_t keyHeld;
    int32_t reg100;
    int32_t reg101;
  };
  // Per tick: the keys, then the page, key-held flag and marks after it.
  const Step steps[] = {
      {0, 1, 0, 0, 0},                     // waits, the mark placed
      {1, -1, 0, 0, 0},                    // a fresh press advances; the turn ends
      {1, 2, 1, 1, 0},                     // still down as page 2 begins to wait
      {1, 2, 1, 1, 0},  {0, 2, 0, 1, 0},   // released
      {0, 2, 0, 1, 0},  {1, -1, 0, 1, 0},  // pressed again
      {0, -1, 0, 1, 1},
  };
  int tick = 0;
  for (const Step& s : steps) {
    ++tick;
    SetSlowRepeat(s.slowRepeat);
    runner.Tick();
    EXPECT_EQ(MessagePage().currentPage, s.currentPage) << tick;
    EXPECT_EQ(Window0().waitKeyHeld, s.keyHeld) << tick;
    EXPECT_EQ(runner.Reg(100), s.reg100) << tick;
    EXPECT_EQ(runner.Reg(101), s.reg101) << tick;
  }
  EXPECT_EQ(TestReadPage(1), 1);
  EXPECT_EQ(TestReadPage(2), 1);
}

// The veto needs two things at once: register 94 at 1 and bit 0x10 down beside the advance button.
// With 0x11 down the page stays when register 94 is 1 and advances when it is 0. With 0x1 alone it
// advances even though register 94 is 1.
TEST_F(PageEndTest, KeysDoNothingWithoutTheEndPageWaitStateOrUnderTheSlowRepeatVeto) {
  SetPages({{1, 1, 0, 0}});
  struct Case {
    uint32_t state;
    int32_t reg94;
    uint32_t slowRepeat;
    int32_t pageAfter;
  };
  for (const Case& c : {Case{0, 0, 0x1, 1}, Case{0x2, 1, 0x11, 1}, Case{0x2, 1, 0x1, -1}, Case{0x2, 0, 0x11, -1}}) {
    StartMain("RegSet 94, " + std::to_string(c.reg94) + "\nIPageStart 1, 0\nIPageEnd 0");
    MessageKeyTable().state = c.state;
    // A case that did not advance leaves its wait flags in the window. Clearing them makes the
    // next page end begin a wait of its own.
    Window0() = MessageWindow{};
    runner.Tick();  // the wait starts
    SetSlowRepeat(c.slowRepeat);
    runner.Tick();
    // The button must be up when the next case begins its wait, or the press would count as held
    // over and not advance.
    SetSlowRepeat(0);
    EXPECT_EQ(MessagePage().currentPage, c.pageAfter) << c.state << " " << c.reg94 << " " << c.slowRepeat;
  }
}

// The expected marks fit one reading of a rule byte: bit 0x1 adds the offset, 0x2 leaves out the
// pen and 0x4 leaves out the object. Rules 0x0203 thus give x by rule 3, 300 + 5 = 305, and y by
// rule 2, 400 alone. Rule 6 leaves nothing to add and gives 0.
TEST_F(PageEndTest, WaitMarkFromTheWaitPosRulesAndThePageFlags) {
  // The mark's kind comes from the page flags from bit 8 up: 0x0A00 shifted right by 8 is the 0xA
  // expected below.
  SetPages({{3, 1, 0, 0x0A00}});
  struct Case {
    int32_t rules;  // byte 0 for x, byte 1 for y
    int32_t x;
    int32_t y;
  };
  // Pen (40, 60), text object at (300, 400), offsets (5, 7).
  const Case cases[] = {{0x0000, 340, 460}, {0x0101, 345, 467}, {0x0203, 305, 400}, {0x0406, 0, 60}, {0x0704, 40, 7}};
  for (const Case& c : cases) {
    StartMain("IPageStart 3, 0\nIPageEnd 0");
    MessageWindow& w = Window0();
    // Assigning through the reference resets the table entry in place, so w still names the live
    // window when the marks are read after the tick.
    w = MessageWindow{};
    w.penX = 40;
    w.penY = 60;
    w.waitPosFlags = c.rules;
    w.waitPosX = 5;
    w.waitPosY = 7;
    // The object made in one case may still exist in the next, so it is allocated when absent and
    // reused otherwise.
    ObjectRecord* o = runner.Object(0) ? runner.Object(0) : AllocObject(0);
    ASSERT_NE(o, nullptr);
    (*o)[kPosX] = 300;
    (*o)[kPosY] = 400;
    runner.Tick();
    EXPECT_EQ(w.waitStarted, 1);
    EXPECT_EQ(w.waitMarkX, c.x) << c.rules;
    EXPECT_EQ(w.waitMarkY, c.y) << c.rules;
    EXPECT_EQ(w.waitMarkKind, 0xA);
  }
}

// The hook fires on the first page end and then after every full interval, so 3 gives page ends 1,
// 4 and 7. Intervals of 1, 0 and -2 all behave as 1, so a zero or negative setting neither stops
// the pacing nor divides by zero.
TEST_F(PageEndTest, SkipPacingEndsTheTicksEarlyEveryIntervalthPageEnd) {
  struct Case {
    int32_t interval;
    std::vector<int> earlyEnds;  // page ends (1 on) that set EndTicksEarly
  };
  // These are static because the hook is a lambda without captures, which can reach static locals
  // but not automatic ones.
  static std::vector<int> ends;
  static int pageEnd = 0;
  SetHook(&PageCycleHooks::endTicksEarly, [] { ends.push_back(pageEnd); });
  const Case cases[] = {
      {3, {1, 4, 7}}, {1, {1, 2, 3, 4, 5, 6, 7}}, {0, {1, 2, 3, 4, 5, 6, 7}}, {-2, {1, 2, 3, 4, 5, 6, 7}}};
  for (const Case& c : cases) {
    ends.clear();
    SetPages({{1, 1, 0, 0}});
    PageCycle().skipInterval = c.interval;
    PageCycle().skipCounter = 0;
    std::string pages;
    for (int i = 0; i < 7; ++i) pages += "IPageStart 1, 0\nIPageEnd 0\n";
    StartMain(pages);
    Mode() |= kRunModeSkipRequested | kRunModeSkipActive;
    // One page end is passed in each tick, so the loop variable doubles as the page end's number
    // when the hook records it.
    for (pageEnd = 1; pageEnd <= 7; ++pageEnd) runner.Tick();
    EXPECT_EQ(ends, c.earlyEnds) << c.interval;
    EXPECT_EQ(Window0().waitStarted, 0);
  }
}

// Both conditions must hold: the time has run out and the voice is silent. The tick that starts
// the wait already counts 16 ms, so 100 ms passes at tick 7 (112, after 96 at tick 6) and 48 ms is
// met exactly at tick 3. Nine voice ticks hold a read page until tick 10, while three are over
// before an unread page's time is up.
TEST_F(PageEndTest, AutoModeWaitsByTheReadStateAndForTheVoice) {
  static int voiceTicksLeft = 0;
  // Each call uses up one voice tick. The nine-tick case advances at tick 10, so the voice is
  // asked about in every tick of the wait, including those before the time is up.
  SetHook(&PageCycleHooks::isVoicePlaying,
          [](int32_t channel) { return channel == -1 && voiceTicksLeft-- > 0 ? 1 : 0; });
  struct Case {
    bool read;
    int voiceTicks;
    int advanceTick;  // the tick whose IPageEnd advances
  };
  // Waits 100 ms unread, 48 ms read: 16 ms a tick.
  for (const Case& c : {Case{false, 0, 7}, Case{true, 0, 3}, Case{true, 9, 10}, Case{false, 3, 7}}) {
    SetPages({{6, 1, 0, 0}});
    ResetReadMarks();
    if (c.read) MarkPageRead(6);
    // The first value is the wait for an unread page, the second for a read one.
    MessagePage().autoWaitSettings = {100, 48};
    StartMain("IPageStart 6, 0\nIPageEnd 0\nRegSet 100, 1");
    SetRunModeFlags(kRunModeAutoRequested, 1);
    voiceTicksLeft = c.voiceTicks;
    runner.Tick();
    EXPECT_EQ(Window0().waitStarted, 1);
    int tick = 1;
    // The limit of 40 ticks turns a page that never advances into a failed check instead of an
    // endless loop.
    while (MessagePage().currentPage != -1 && tick < 40) {
      runner.Tick();
      ++tick;
    }
    EXPECT_EQ(tick, c.advanceTick) << c.read << " " << c.voiceTicks;
    EXPECT_EQ(PageCycle().autoElapsed, 16 * c.advanceTick);
    EXPECT_EQ(Window0().waitStarted, 0);
    runner.Tick();
    EXPECT_EQ(runner.Reg(100), 1);
    SetRunModeFlags(kRunModeAutoRequested, 2);
    // Register 100 is cleared so that the next case's check cannot pass on this case's value.
    SetRegister(100, 0);
  }
}

// The auto key is looked up in mask 8 and read from the held buttons, not from slowRepeat as the
// advance key is. Two ticks make 32 ms, far below the 1000 ms wait, so the time cannot be what
// ends auto mode here.
TEST_F(PageEndTest, AHeldAutoKeyEndsAutoMode) {
  SetPages({{6, 1, 0, 0}});
  MessagePage().autoWaitSettings = {1000, 1000};
  MessageKeyTable().masks[8] = 0x40;
  MessageKeyTable().state = kKeyStateEndPageWait | 0x80;
  StartMain("IPageStart 6, 0\nIPageEnd 0");
  SetRunModeFlags(kRunModeAutoRequested, 1);
  runner.Tick();
  EXPECT_EQ(Mode() & kRunModeAutoActive, kRunModeAutoActive);
  EditButtonMasks().words.held = 0x40;
  runner.Tick();
  EXPECT_EQ(Mode() & (kRunModeAutoActive | kRunModeAutoRequested), 0u);
  EXPECT_EQ(Window0().waitStarted, 0);
  EXPECT_EQ(MessagePage().currentPage, 6);  // still waiting, now for a key
}

// Hiding uses up the tick: the window is marked key-held and no wait begins. The show request in
// tick 3 likewise only restores the object and clears that flag. The wait starts in tick 4, and
// the press in tick 5 is the first that can advance.
TEST_F(PageEndTest, HideRequestsWaitATickAndHiddenWindowsHoldThePage) {
  SetPages({{6, 1, 0, 0}});
  ASSERT_NE(AllocObject(20), nullptr);
  (*runner.Object(20))[kVisible] = 1;
  HideListState& h = HideList();
  h.entries[0] = {20, 1};
  h.count = 1;
  h.hideRequest = 1;
  StartMain("IPageStart 6, 0\nIPageEnd 0");
  runner.Tick();
  EXPECT_EQ((*runner.Object(20))[kVisible], 0);
  EXPECT_EQ(h.hiddenState, 1);
  EXPECT_EQ(Window0().waitKeyHeld, 1);
  EXPECT_EQ(Window0().waitStarted, 0);  // no wait yet
  SetSlowRepeat(kAdvanceButton);
  runner.Tick();  // hidden: held, no advance
  EXPECT_EQ(MessagePage().currentPage, 6);
  SetSlowRepeat(0);
  h.showRequest = 1;
  runner.Tick();
  EXPECT_EQ((*runner.Object(20))[kVisible], 1);
  EXPECT_EQ(h.hiddenState, 0);
  EXPECT_EQ(Window0().waitKeyHeld, 0);
  runner.Tick();
  EXPECT_EQ(Window0().waitStarted, 1);
  SetSlowRepeat(kAdvanceButton);
  runner.Tick();
  EXPECT_EQ(MessagePage().currentPage, -1);
}

// The hide value sits in byte 2 of the word (0x10000). Window flags of 0 keep the page from
// advancing, and flags of -1, with every bit set, let the press through.
TEST_F(PageEndTest, TheCursorHideByteHoldsThePageUnlessTheWindowIsExempt) {
  SetPages({{6, 1, 0, 0}});
  for (const int32_t exemption : {0, -1}) {
    StartMain("IPageStart 6, 0\nIPageEnd 0");
    Window0() = MessageWindow{};
    Window0().flags = exemption;
    HideList().cursorHideWord = 0x10000;
    // The previous pass leaves the advance button down, so it is released before the tick that
    // begins the wait.
    SetSlowRepeat(0);
    runner.Tick();
    SetSlowRepeat(kAdvanceButton);
    runner.Tick();
    EXPECT_EQ(MessagePage().currentPage, exemption < 0 ? -1 : 6) << exemption;
  }
}

}  // namespace
}  // namespace emaki
