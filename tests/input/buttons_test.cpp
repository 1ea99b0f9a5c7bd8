/*
 * Each test queues fake device events, runs the fixture's ticks and compares the button words that
 * come out with masks written as `Bit(n)`. A tick turns device codes into buttons through two
 * binding sets, adds two kinds of repeat, and lets conflict rules drop buttons from `words` while
 * `unmasked` keeps them. Other tests skip the tick and step a counter, reset groups of masks or
 * query keys directly. Tick numbers in the repeat tests count from the tick that sees the press,
 * and they depend on the one tick the fixture has already run.
 */
#include "input/buttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "input_fixture.h"

namespace emaki::testing {
namespace {

using platform::InputEventKind;

using Buttons = InputTest;

// A 0 ends the list early, so unused slots never take part in a comparison.
std::vector<uint16_t> Codes(const ButtonCodeList& list) {
  std::vector<uint16_t> codes;
  for (uint16_t c : list) {
    if (c == 0) break;
    codes.push_back(c);
  }
  return codes;
}

TEST_F(Buttons, DefaultBindings) {
  struct Case {
    int button;
    std::vector<uint16_t> set1, set2;
  };
  // The codes are compared in order as well as by value, so moving a code within a list fails the
  // test too. Buttons 18 and 29 are expected to have no codes in either set.
  const Case cases[] = {
      {0, {203, 75, 288}, {203, 75, 288}},
      {3, {208, 80, 291}, {208, 80, 291}},
      {4, {28, 156, 57, 304, 272, 44}, {28, 156, 57, 304, 272, 44}},
      {5, {82, 305, 273, 45}, {1, 82, 305, 273, 45}},  // set 2 adds Esc to cancel
      {6, {59, 312}, {312}},
      {9, {1, 82, 305, 273, 45}, {1, 82, 305, 273, 45}},
      {14, {276, 55, 199, 310, 17}, {276, 55, 199, 310, 17}},
      {15, {274, 78, 207, 311, 18}, {274, 78, 207, 311, 18}},
      {18, {}, {}},
      {22, {17, 29, 157}, {17, 29, 157}},
      {29, {}, {}},
      {30, {262, 201, 306}, {262, 201, 306}},
      {31, {263, 209, 307}, {263, 209, 307}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(GetButtonBindings().set1[static_cast<size_t>(c.button)]), c.set1) << c.button;
    EXPECT_EQ(Codes(GetButtonBindings().set2[static_cast<size_t>(c.button)]), c.set2) << c.button;
  }
}

TEST_F(Buttons, SetsAreChosenByTheirArgument) {
  KeyDown(1);  // Esc: buttons 7, 9, 28; in set 2 also cancel
  Tick();
  // Argument 0 reads set 1 and argument 1 reads set 2. Button 5 lists code 1 only in set 2, so it
  // is the one bit by which the two results differ.
  EXPECT_EQ(GetHeldButtons(0), Bit(7) | Bit(9) | Bit(28));
  EXPECT_EQ(GetHeldButtons(1), Bit(5) | Bit(7) | Bit(9) | Bit(28));
  EXPECT_EQ(GetPressedButtons(0), Bit(7) | Bit(9) | Bit(28));
  EXPECT_EQ(GetReleasedButtons(0), 0u);
}

TEST_F(Buttons, HoldingButtonZeroRepeatsAtTickZeroThenFrom46Every6) {
  std::vector<int> fired;
  KeyDown(203);  // Left
  // The loop ends at 75, one tick short of the next repeat at 76, so exactly five repeats follow
  // the one on the press.
  for (int tick = 0; tick <= 75; ++tick) {
    Tick();
    if (Words().repeat & Bit(0)) fired.push_back(tick);
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 46, 52, 58, 64, 70}));
}

TEST_F(Buttons, SlowRepeatAtTickZeroThenFrom81Every20) {
  std::vector<int> fired;
  KeyDown(203);
  // The first repeat comes 81 ticks after the press and the others 20 apart. The next would be at
  // 141, well past the end of the loop.
  for (int tick = 0; tick <= 125; ++tick) {
    Tick();
    if (Words().slowRepeat & Bit(0)) fired.push_back(tick);
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 81, 101, 121}));
}

TEST_F(Buttons, ARepressKeepsTheIntervalCountSoItsFirstRepeatComes43TicksLater) {
  // Held 0..49 (repeats 0, 46; interval then at 3), released at 50, pressed again at 60:
  // the delay runs out at 101 and the interval left over reaches 0 at 103.
  std::vector<int> fired;
  for (int tick = 0; tick <= 110; ++tick) {
    // The release at 50 changes the held buttons but leaves button 0 out of the word, so no entry
    // appears for it. Without the leftover interval of 3, the second press would repeat at 60 + 46
    // = 106 instead of 103.
    if (tick == 0 || tick == 60) KeyDown(203);
    if (tick == 50) KeyUp(203);
    Tick();
    if (Words().repeat & Bit(0)) fired.push_back(tick);
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 46, 60, 103, 109}));
}

TEST_F(Buttons, StepRepeatCountsAsTheCountersSay) {
  // The counters are stepped by hand here, with no events and no tick. A word that differs from
  // the last one is returned at once and starts the delay at 41; an unchanged word only counts the
  // delay down, so one quiet step leaves 40 and returns 0.
  RepeatCounters counters{kRepeatDelay, kRepeatInterval, 0};
  EXPECT_EQ(StepRepeat(counters, 0x5, 41, 6), 0x5u);  // changed
  EXPECT_EQ(counters.delay, 41);
  EXPECT_EQ(counters.interval, 6);
  EXPECT_EQ(StepRepeat(counters, 0x4, 41, 6), 0x4u);  // changed again, even to fewer buttons
  EXPECT_EQ(StepRepeat(counters, 0x4, 41, 6), 0u);
  EXPECT_EQ(counters.delay, 40);
}

TEST_F(Buttons, MouseRepeatRunsFreeFrom45Every6) {
  std::vector<int> fired;
  Push(InputEventKind::kMouseButtonDown, 0, 400, 300);
  // Loop tick 44 is the 45th after the fixture's own tick, which gives the 45 in the test's name.
  // An extra tick in the fixture's set-up would move all three expected values one earlier.
  for (int tick = 0; tick <= 60; ++tick) {
    Tick();
    if (GetButtonMasks().mouseRepeat) {
      EXPECT_EQ(GetButtonMasks().mouseRepeat, kCursorLeft);
      fired.push_back(tick);
    }
  }
  // No repeat on the press itself: the mouse counter never looks at changes,
  // and its delay has been running since the fixture's first tick.
  EXPECT_EQ(fired, (std::vector<int>{44, 50, 56}));
}

TEST_F(Buttons, ConflictRules) {
  struct Case {
    const char* why;
    std::vector<int> heldBefore;  // keys down a tick earlier
    std::vector<int> pressed;     // keys going down this tick
    uint32_t heldAfter;           // held word after the rules
    uint32_t unmaskedHeld;
  };
  // The bits in `unmaskedHeld` but not in `heldAfter` are those the rules must drop. For codes 28
  // and 45, the first gives buttons 4, 8 and 27 and the second 5 and 9; only 5 is dropped, so 9
  // stays although it comes from the same key as cancel.
  const Case cases[] = {
      {"Down while W is held drops button 14", {17}, {208}, Bit(3) | Bit(22), Bit(3) | Bit(14) | Bit(22)},
      {"Return drops cancel: decide wins",
       {},
       {28, 45},
       Bit(4) | Bit(8) | Bit(9) | Bit(27),
       Bit(4) | Bit(5) | Bit(8) | Bit(9) | Bit(27)},
      {"cancel alone stays", {}, {45}, Bit(5) | Bit(9), Bit(5) | Bit(9)},
      {"cancel drops Home (14) before 14 could drop cancel", {}, {199, 45}, Bit(5) | Bit(9), Bit(5) | Bit(9) | Bit(14)},
      {"cancel drops 14, then nothing drops cancel",
       {},
       {45, 17},
       Bit(5) | Bit(9) | Bit(22),
       Bit(5) | Bit(9) | Bit(14) | Bit(22)},
      {"wheel down drops 15", {}, {263, 18}, Bit(31), Bit(15) | Bit(31)},
  };
  for (const Case& c : cases) {
    // Every case starts from a full reset, so keys left down by the case before cannot add buttons
    // to this one. gtest still runs its own set-up and tear-down around the whole test.
    SetUp();
    for (int code : c.heldBefore) {
      if (code < 256) KeyDown(code);
    }
    Tick();
    for (int code : c.pressed) {
      // Code 263 is the wheel turning down, which has no key event; a wheel event with y = -1
      // produces it.
      if (code == 263) {
        Push(InputEventKind::kMouseWheel, 0, 0, -1);
      } else {
        KeyDown(code);
      }
    }
    Tick();
    EXPECT_EQ(Words().held, c.heldAfter) << c.why;
    EXPECT_EQ(GetButtonMasks().unmasked.held, c.unmaskedHeld) << c.why;
    // The rules act on every word of the tick alike.
    uint32_t dropped = c.unmaskedHeld & ~c.heldAfter;
    EXPECT_EQ(Words().pressed & dropped, 0u) << c.why;
    EXPECT_EQ(Words().repeat & dropped, 0u) << c.why;
    EXPECT_EQ(Words().slowRepeat & dropped, 0u) << c.why;
    TearDown();
  }
}

TEST_F(Buttons, PreviousTickWordsAreKept) {
  KeyDown(28);
  Tick();
  uint32_t held = Words().held;
  Tick();
  // The key stays down, so the second tick repeats the held word but has no new press. The first
  // tick's press survives only in `previous`.
  EXPECT_EQ(GetButtonMasks().previous.pressed, Bit(4) | Bit(8) | Bit(27));
  EXPECT_EQ(GetButtonMasks().previous.held, held);
  EXPECT_EQ(Words().pressed, 0u);
}

TEST_F(Buttons, WithTheCursorOffTheScreenNothingIsPressed) {
  struct Case {
    int x, y;
    bool on;
  };
  for (Case c : {Case{0, 0, true}, Case{799, 599, true}, Case{-1, 10, false}, Case{10, -1, false}, Case{800, 10, false},
                 Case{10, 600, false}}) {
    // The move is queued ahead of the key, so the same tick sees both. The limits are 0 to 799 and
    // 0 to 599: 799,599 still counts, while x = 800 empties even the unmasked word.
    Move(c.x, c.y);
    KeyDown(28);
    Tick();
    EXPECT_EQ(Words().pressed != 0, c.on) << c.x << "," << c.y;
    EXPECT_EQ(GetButtonMasks().unmasked.pressed != 0, c.on) << c.x << "," << c.y;
    // Letting go and ticking makes the key in the next case a fresh press; a key still down would
    // give no pressed bit whatever the cursor position.
    KeyUp(28);
    Tick();
  }
}

TEST_F(Buttons, ResetInputStateClearsTheChosenGroups) {
  auto fill = [] {
    ButtonMasks& m = EditButtonMasks();
    // The five values differ so that a mixed-up word shows: held must read 3 and slowRepeat 5.
    // Each reset is preceded by a new fill, because the one before has zeroed part of the masks.
    m.words = m.unmasked = m.previous = m.previousUnmasked = {1, 2, 3, 4, 5};
    m.mousePressed = m.mouseReleased = m.mouseHeld = m.mouseRepeat = 1;
  };
  fill();
  // The first flag clears `words` together with the mouse masks, and the second clears `unmasked`
  // alone. The last two are set together and cover both previous groups.
  ResetInputState(true, false, false, false);
  EXPECT_EQ(GetButtonMasks().words.held, 0u);
  EXPECT_EQ(GetButtonMasks().mouseRepeat, 0u);
  EXPECT_EQ(GetButtonMasks().unmasked.held, 3u);
  fill();
  ResetInputState(false, true, false, false);
  EXPECT_EQ(GetButtonMasks().unmasked.slowRepeat, 0u);
  EXPECT_EQ(GetButtonMasks().words.slowRepeat, 5u);
  EXPECT_EQ(GetButtonMasks().mouseHeld, 1u);
  fill();
  ResetInputState(false, false, true, true);
  EXPECT_EQ(GetButtonMasks().previous.pressed, 0u);
  EXPECT_EQ(GetButtonMasks().previousUnmasked.released, 0u);
  EXPECT_EQ(GetButtonMasks().words.pressed, 1u);
}

TEST_F(Buttons, ClearButtonBitsTakesButtonsFromTheFiveWords) {
  // The words are set directly and no tick follows, since a tick would compute them anew. Clearing
  // 0x0F from 0xFF leaves 0xF0.
  EditButtonMasks().words = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ClearButtonBits(0x0F);
  EXPECT_EQ(Words().pressed, 0xF0u);
  EXPECT_EQ(Words().released, 0xF0u);
  EXPECT_EQ(Words().held, 0xF0u);
  EXPECT_EQ(Words().repeat, 0xF0u);
  EXPECT_EQ(Words().slowRepeat, 0xF0u);
}

TEST_F(Buttons, AsyncTestSeesTapsOnceAndNeverKeysWithoutVirtualKey) {
  KeyDown(28);
  KeyUp(28);
  KeyDown(156);  // keypad Enter has no virtual key
  RotateKeyState();
  SampleInputDevices();
  // Code 28 went down and up before the sample, so only its latch is left. Buttons 4 and 8 share
  // that key, which is why the query for 4 also uses up the answer for 8.
  EXPECT_EQ(TestButtonsAsync(0, Bit(4), 0x8001), Bit(4));
  EXPECT_EQ(TestButtonsAsync(0, Bit(4), 0x8001), 0u);  // not down, and the latch is taken
  EXPECT_EQ(TestButtonsAsync(0, Bit(8), 0x8001), 0u);  // the latch went to the first query
  EXPECT_EQ(TestButtonsAsync(0, Bit(27), 0x8001), 0u);
  // The held word works from device codes, so it does see the keypad Enter that the async test
  // cannot.
  EXPECT_EQ(GetHeldButtons(0) & Bit(27), Bit(27));
  Push(InputEventKind::kMouseWheel, 0, 0, 1);
  RotateKeyState();
  SampleInputDevices();
  EXPECT_EQ(TestButtonsAsync(0, Bit(30), 0x8001), Bit(30));  // wheel codes by their bytes
  // One past the right edge at 799, the async test reports nothing either.
  SetCursorPosValue({800, 0});
  EXPECT_EQ(TestButtonsAsync(0, Bit(30), 0x8001), 0u);
}

TEST_F(Buttons, KeyboardCursorMovesByTheRepeatWord) {
  // Static, so that the hook below can use it without a capture. It outlives the test, hence the
  // clear for a repeated run.
  static std::vector<std::pair<int, int>> warps;
  warps.clear();
  SetHook(&InputHooks::windowInfo, [] { return InputWindowInfo{false, 0, 0, 1024, 768}; });
  SetHook(&InputHooks::warpCursor, [](int x, int y) { warps.emplace_back(x, y); });
  struct Case {
    const char* why;
    int startX, startY;
    std::vector<int> keys;
    int x, y;
  };
  const Case cases[] = {
      {"right by 12", 400, 300, {205}, 412, 300},   {"up by 12", 400, 300, {200}, 400, 288},
      {"Shift: 4", 400, 300, {42, 203}, 396, 300},  {"Q: 4", 400, 300, {16, 208}, 400, 304},
      {"Ctrl: 36", 400, 300, {29, 205}, 436, 300},  {"Shift and Ctrl: 36 wins", 400, 300, {54, 157, 205}, 436, 300},
      {"left stops at 0", 5, 300, {203}, 0, 300},   {"right stops at the desktop edge", 1020, 300, {205}, 1023, 300},
      {"diagonal", 400, 300, {205, 208}, 412, 312},
  };
  for (const Case& c : cases) {
    // Keys from the previous case are released, and the cursor placed, while the cursor word is
    // still 0, so neither they nor this tick can move the cursor.
    for (int code = 1; code < 256; ++code) KeyUp(code);
    Move(c.startX, c.startY);
    Tick();
    SetKeyCursorWord(1);
    for (int code : c.keys) KeyDown(code);
    Tick();  // repeat fires on the change
    // The repeat delay is running by now, so this tick adds no second step: 400 becomes 412, not
    // 424.
    Tick();  // the warp is seen
    EXPECT_EQ(GetCursorPos().x, c.x) << c.why;
    EXPECT_EQ(GetCursorPos().y, c.y) << c.why;
    SetKeyCursorWord(0);
  }
  // The cases above have filled the list; emptied here, it can only show warps made with bit 31
  // set.
  warps.clear();
  SetKeyCursorWord(0x80000001u);  // bit 31: off
  KeyDown(205);
  Tick();
  EXPECT_TRUE(warps.empty());
}

}  // namespace
}  // namespace emaki::testing
