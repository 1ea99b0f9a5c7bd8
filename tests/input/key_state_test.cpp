/*
 * Queues made-up platform events through the fixture's helpers, lets Tick sample them, and checks
 * what the input layer then reports by key code: edges in pressed and released, the level in
 * current, button words, the cursor record and the async query. Events take effect only at the
 * sample after them, so the order of pushes and ticks is the substance of these tests. State
 * carries over from tick to tick, which is why loops over cases let go of a button or centre an
 * axis before going on.
 */
#include "input/key_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "input_fixture.h"

namespace emaki::testing {
namespace {

using platform::InputEventKind;

using KeyState = InputTest;

// Pressed and released come from the events seen during the tick, current from the state at its
// end, so a full tap shows both edges while current stays off.
TEST_F(KeyState, PressAndReleaseInOneTickSetBothButNotCurrent) {
  KeyDown(28);
  KeyUp(28);
  Tick();
  EXPECT_TRUE(Pressed(28));
  EXPECT_TRUE(Released(28));
  EXPECT_FALSE(Current(28));
}

TEST_F(KeyState, HeldKeyIsCurrentEveryTickAndPressedOnlyFirst) {
  KeyDown(57);
  Tick();
  EXPECT_TRUE(Pressed(57));
  EXPECT_TRUE(Current(57));
  Tick();
  EXPECT_FALSE(Pressed(57));
  EXPECT_TRUE(Current(57));
  // previous holds what current held one tick earlier, so code 57 is on here although its press is
  // already over.
  EXPECT_TRUE(GetKeyStateArray().previous[57] & kKeyOn);
  KeyUp(57);
  Tick();
  EXPECT_TRUE(Released(57));
  EXPECT_FALSE(Current(57));
}

TEST_F(KeyState, TwoWheelNotchesInOneTickSetTheCodeOnce) {
  Push(InputEventKind::kMouseWheel, 0, 0, 1);
  Push(InputEventKind::kMouseWheel, 0, 0, 1);
  Tick();
  // The whole entry is compared, not just tested for non-zero, so a second notch must not add to
  // or toggle the first.
  EXPECT_EQ(GetKeyStateArray().pressed[262], kKeyOn);
  EXPECT_EQ(GetKeyStateArray().current[262], kKeyOn);
  EXPECT_FALSE(Current(263));
  EXPECT_EQ(GetButtonMasks().words.pressed & Bit(30), Bit(30));  // wheel up is button 30
  // The wheel sends no release event. A tick without a notch is what turns the code off and
  // reports it released.
  Tick();
  EXPECT_FALSE(Current(262));
  EXPECT_TRUE(Released(262));
}

TEST_F(KeyState, WheelAndTiltDirectionsTakeTheirCodes) {
  struct Case {
    int x, y, code;
  };
  // Only the sign of the movement counts: y = -3 gives 263 just as -1 would. No idle tick
  // separates the cases, so a sample must also drop the direction of the case before it.
  for (Case c : {Case{0, 1, 262}, Case{0, -3, 263}, Case{-1, 0, 260}, Case{2, 0, 261}}) {
    Push(InputEventKind::kMouseWheel, 0, c.x, c.y);
    Tick();
    for (int code = 260; code <= 263; ++code) EXPECT_EQ(Current(code), code == c.code) << c.code << " " << code;
  }
}

TEST_F(KeyState, MouseButtonsSetTheirCodesAndTheCursorRecord) {
  struct Case {
    int button, code;
    uint32_t recordBit;
  };
  for (Case c : {Case{0, 272, kCursorLeft}, Case{1, 273, kCursorRight}, Case{2, 274, kCursorMiddle},
                 Case{3, 275, kCursorFourth}, Case{4, 276, kCursorFifth}}) {
    Push(InputEventKind::kMouseButtonDown, c.button, 100, 200);
    Tick();
    EXPECT_TRUE(Pressed(c.code));
    EXPECT_TRUE(Current(c.code));
    CursorRecord record;
    GetCursorRecord(&record);
    EXPECT_EQ(record.buttons, c.recordBit);
    EXPECT_EQ(GetButtonMasks().mousePressed, c.recordBit);
    // The record's buttons are compared as a whole, so this button has to be up before the next
    // case presses another.
    Push(InputEventKind::kMouseButtonUp, c.button, 100, 200);
    Tick();
    EXPECT_TRUE(Released(c.code));
    EXPECT_EQ(GetButtonMasks().mouseReleased, c.recordBit);
  }
}

TEST_F(KeyState, ATapShorterThanATickStillCounts) {
  Push(InputEventKind::kMouseButtonDown, 0, 10, 10);
  Push(InputEventKind::kMouseButtonUp, 0, 10, 10);
  Tick();
  EXPECT_TRUE(Pressed(272));
  EXPECT_TRUE(Released(272));
  EXPECT_FALSE(Current(272));
  EXPECT_EQ(Words().pressed & Bit(4), Bit(4));  // mouse left decides
}

TEST_F(KeyState, NothingIsReadWhileTheWindowIsInTheBackground) {
  AcquireInputDevices(false);
  KeyDown(28);
  Push(InputEventKind::kMouseButtonDown, 0, 10, 10);
  Tick();
  EXPECT_FALSE(Pressed(28));
  EXPECT_FALSE(Current(28));
  EXPECT_FALSE(Current(272));
  AcquireInputDevices(true);
  Tick();
  // The keyboard still holds the key; its press was missed in the background.
  EXPECT_TRUE(Current(28));
  EXPECT_FALSE(Pressed(28));
}

TEST_F(KeyState, CursorRecordGivesClientAndScreenPositions) {
  // The window stands at (50, 70) on the screen and is not full screen, so client (120, 30)
  // becomes screen (120 + 50, 30 + 70) = (170, 100).
  SetHook(&InputHooks::windowInfo, [] { return InputWindowInfo{false, 50, 70, 1920, 1080}; });
  Move(120, 30);
  Tick();
  CursorRecord record;
  GetCursorRecord(&record);
  EXPECT_EQ(record.clientX, 120);
  EXPECT_EQ(record.clientY, 30);
  EXPECT_EQ(record.screenX, 170);
  EXPECT_EQ(record.screenY, 100);
  EXPECT_EQ(GetCursorPos().x, 120);
  // Motion is the difference from the previous position, here (400, 300), giving -280 and -270.
  EXPECT_EQ(GetMouseMotion().dx, 120 - 400);
  EXPECT_EQ(GetMouseMotion().dy, 30 - 300);
}

TEST_F(KeyState, ClipRectangleHoldsTheCursorInFullScreenOnly) {
  MouseClipRect rect{100, 50, 200, 100};  // x 100..299, y 50..149
  SetMouseClipRect(&rect, true);
  struct Case {
    bool fullScreen;
    int x, y, expectX, expectY;
  };
  // Static, so that the hook's lambda can read it without a capture while the loop changes it.
  static bool fullScreen = false;
  SetHook(&InputHooks::windowInfo, [] { return InputWindowInfo{fullScreen, 0, 0, 800, 600}; });
  // The far edges are exclusive: 100 + 200 - 1 = 299 and 50 + 100 - 1 = 149 are the last positions
  // allowed. A point inside is left alone, and so is an outside point when not in full screen.
  for (Case c : {Case{true, 10, 10, 100, 50}, Case{true, 500, 400, 299, 149}, Case{true, 150, 60, 150, 60},
                 Case{false, 10, 10, 10, 10}}) {
    fullScreen = c.fullScreen;
    Move(c.x, c.y);
    Tick();
    EXPECT_EQ(GetCursorPos().x, c.expectX);
    EXPECT_EQ(GetCursorPos().y, c.expectY);
  }
  SetMouseClipRect(nullptr, false);
  // Full screen stays on here, so an unclamped 10 shows that the rectangle itself is gone.
  fullScreen = true;
  Move(10, 10);
  Tick();
  EXPECT_EQ(GetCursorPos().x, 10);
}

TEST_F(KeyState, SetCursorClientPosWarpsAndTheNextSampleSeesIt) {
  static int warpX = -1, warpY = -1;
  SetHook(&InputHooks::warpCursor, [](int x, int y) {
    warpX = x;
    warpY = y;
  });
  // No motion event follows, so the position in the next sample can only come from this call.
  SetCursorClientPos(640, 480);
  EXPECT_EQ(warpX, 640);
  EXPECT_EQ(warpY, 480);
  Tick();
  EXPECT_EQ(GetCursorPos().x, 640);
  EXPECT_EQ(GetCursorPos().y, 480);
}

TEST_F(KeyState, JoystickAxesCrossTheirThresholds) {
  // The last argument is the joystick's id and the one before it the value. The joystick gets a
  // tick of its own to arrive, because a plug-in drops the joystick presses of its tick.
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 7);
  Tick();
  struct Case {
    int axis, sdlValue, code;  // code on, or -1 for none
  };
  // The threshold is exclusive on both sides: 16384 either way is still the middle, 16385 is a
  // direction. Axes 2 and 3 do not follow the order of the codes: axis 3 takes 292 and 293, axis 2
  // takes 294 and 295.
  const Case cases[] = {
      {0, -32768, 288}, {0, -16385, 288}, {0, -16384, -1},  {0, 16384, -1},  {0, 16385, 289},  {0, 32767, 289},
      {1, -32768, 290}, {1, 32767, 291},  {2, -32768, 294}, {2, 32767, 295}, {3, -32768, 292}, {3, 32767, 293},
  };
  for (const Case& c : cases) {
    Push(InputEventKind::kJoyAxis, c.axis, 0, 0, c.sdlValue, 7);
    Tick();
    for (int code = 288; code <= 295; ++code) {
      EXPECT_EQ(Current(code), code == c.code) << "axis " << c.axis << " value " << c.sdlValue << " code " << code;
    }
    // Back to the middle, or this axis would still hold its code while the next case checks the
    // whole range.
    Push(InputEventKind::kJoyAxis, c.axis, 0, 0, 0, 7);
    Tick();
  }
}

TEST_F(KeyState, JoystickAxisEventsPressOnceAndReleaseInTheMiddle) {
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 7);
  Tick();
  Push(InputEventKind::kJoyAxis, 0, 0, 0, -32768, 7);
  Tick();
  EXPECT_TRUE(Pressed(288));
  EXPECT_EQ(Words().pressed & Bit(0), Bit(0));
  // Still beyond the threshold on the same side, so the new event changes the value but makes no
  // new press.
  Push(InputEventKind::kJoyAxis, 0, 0, 0, -30000, 7);
  Tick();
  EXPECT_FALSE(Pressed(288));  // already on last tick
  EXPECT_TRUE(Current(288));
  Push(InputEventKind::kJoyAxis, 0, 0, 0, 100, 7);
  Tick();
  EXPECT_TRUE(Released(288));
  EXPECT_FALSE(Released(289));
  EXPECT_FALSE(Current(288));
}

// Joysticks take their place in order of arrival, with 32 codes apiece: buttons start at 304 for
// the first and 336 for the second, so button 15 is 319 or 351.
TEST_F(KeyState, JoystickButtonsAndHatOfBothJoysticks) {
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 3);
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 9);
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 11);  // a third is opened, not read
  Tick();
  struct Case {
    int joystick, button, code;
  };
  for (Case c : {Case{3, 0, 304}, Case{3, 15, 319}, Case{9, 0, 336}, Case{9, 15, 351}}) {
    Push(InputEventKind::kJoyButtonDown, c.button, 0, 0, 1, c.joystick);
    Push(InputEventKind::kJoyButtonDown, c.button, 0, 0, 1, 11);
    Tick();
    EXPECT_TRUE(Pressed(c.code));
    EXPECT_TRUE(Current(c.code));
    int count = 0;
    // Counting over both joysticks' codes shows that the same button on the third, id 11, adds
    // nothing.
    for (int code = 288; code <= 351; ++code) count += Current(code);
    EXPECT_EQ(count, 1) << c.code;
    Push(InputEventKind::kJoyButtonUp, c.button, 0, 0, 0, c.joystick);
    Push(InputEventKind::kJoyButtonUp, c.button, 0, 0, 0, 11);
    Tick();
    EXPECT_TRUE(Released(c.code));
  }
  struct HatCase {
    int bits;
    std::vector<int> codes;
  };
  // The hat's bits are independent: a diagonal such as down and right turns on two codes at once,
  // 323 and 321.
  const HatCase hats[] = {{platform::kHatLeft, {320}},
                          {platform::kHatRight, {321}},
                          {platform::kHatUp, {322}},
                          {platform::kHatDown | platform::kHatRight, {321, 323}}};
  for (const HatCase& h : hats) {
    Push(InputEventKind::kJoyHat, 0, 0, 0, h.bits, 9);
    Tick();
    for (int code = 320; code <= 327; ++code) {
      bool expected = std::find(h.codes.begin(), h.codes.end(), code) != h.codes.end();
      EXPECT_EQ(Current(code), expected) << h.bits << " " << code;
      EXPECT_EQ(Pressed(code), expected) << h.bits << " " << code;
    }
    Push(InputEventKind::kJoyHat, 0, 0, 0, 0, 9);
    Tick();
  }
}

TEST_F(KeyState, PluggingAJoystickClearsTheJoystickCodesOfThatTick) {
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 3);
  Tick();
  Push(InputEventKind::kJoyButtonDown, 2, 0, 0, 1, 3);
  Push(InputEventKind::kJoyAdded, 0, 0, 0, 0, 4);
  Tick();
  EXPECT_FALSE(Pressed(306));  // the press went with the re-created devices
  EXPECT_TRUE(Current(306));   // the device still reports the button down
  for (int code = 320; code <= 351; ++code) EXPECT_FALSE(Current(code)) << code;
  // Unplugging the first makes the second joystick 1.
  Push(InputEventKind::kJoyButtonDown, 1, 0, 0, 1, 4);
  Tick();
  EXPECT_TRUE(Current(337));
  Push(InputEventKind::kJoyRemoved, 0, 0, 0, 0, 3);
  Tick();
  // Button 1 of joystick 4 moves from 336 + 1 to 304 + 1 when that joystick becomes the first. It
  // is down but not pressed, since no new event came.
  EXPECT_TRUE(Current(305));
  EXPECT_FALSE(Pressed(305));
  EXPECT_FALSE(Current(306));
  EXPECT_FALSE(Current(337));
}

TEST_F(KeyState, AsyncQueryReportsDownAndPressedSinceTheLastQuery) {
  KeyDown(28);
  KeyUp(28);
  KeyDown(kKeyRightShift);
  Tick();
  ClearKeyLatches();  // the tick's own query took nothing yet: start clean
  KeyDown(28);
  KeyUp(28);
  RotateKeyState();
  SampleInputDevices();
  // Bit 0x8000 says the key is down now, bit 0x0001 that it was pressed since the last query.
  // Asking takes the second bit, so the same query gives 0 right after.
  EXPECT_EQ(QueryAsyncKey(0x0D), 0x0001);  // Return: tapped since the last query
  EXPECT_EQ(QueryAsyncKey(0x0D), 0x0000);
  // Not 0x8001, because the latches were cleared after this key went down.
  EXPECT_EQ(QueryAsyncKey(0xA1), 0x8000);  // right Shift, held
  EXPECT_EQ(QueryAsyncKey(0x10), 0x8000);  // Shift answers for either side
  EXPECT_EQ(QueryAsyncKey(0xA0), 0x0000);  // left Shift is up
  Push(InputEventKind::kMouseButtonDown, 1, 10, 10);
  RotateKeyState();
  SampleInputDevices();
  EXPECT_EQ(QueryAsyncKey(0x02), 0x8001);  // right mouse button
}

TEST_F(KeyState, VirtualKeysOfCodesAreTheLowestThatMapToThem) {
  struct Case {
    int code, virtualKey;
  };
  // Both 0x10 and 0xA0 map to code 0x2A, and the lower one is returned. Code 0x36 gets 0xA1, as
  // 0x10 already stands for the left key. Codes that no virtual key maps to, such as the wheel's
  // 262 or a joystick's 304, give 0.
  for (Case c :
       {Case{0x1C, 0x0D}, Case{0x2A, 0x10}, Case{0x1D, 0x11}, Case{0x38, 0x12}, Case{0x36, 0xA1}, Case{0x9D, 0xA3},
        Case{0xB8, 0xA5}, Case{0x9C, 0x00}, Case{0x39, 0x20}, Case{0xCB, 0x25}, Case{0x11, 0x57}, Case{272, 1},
        Case{273, 2}, Case{274, 4}, Case{275, 5}, Case{276, 6}, Case{262, 0}, Case{304, 0}}) {
    EXPECT_EQ(CodeToVirtualKey(c.code), c.virtualKey) << c.code;
  }
  // The two directions are not inverses: 0xA0 leads to 0x2A, but 0x2A leads back to 0x10.
  EXPECT_EQ(VirtualKeyToCode(0xA0), 0x2A);
  EXPECT_EQ(VirtualKeyToCode(0xE1), 0x2B);
  EXPECT_EQ(VirtualKeyToCode(0x07), 0x00);
}

// A switch of the screen mode re-creates the devices, which read the mouse
// anew: a button let go during the switch (its release went to the window
// as it was) is up afterwards, and one still held is let go by the mouse's
// own word when its release event never comes. Either way the next click
// is a press.
TEST_F(KeyState, ReinitReadsTheMouseButtonsAnew) {
  struct Case {
    uint32_t heldAtSwitch;  // what the mouse holds as the devices are made again
    bool upEventComes;      // the release reaches the new window
    const char* why;
  };
  for (Case c : {Case{0, false, "let go during the switch"}, Case{kCursorLeft, true, "let go after, event seen"},
                 Case{kCursorLeft, false, "let go after, event lost"}}) {
    Push(InputEventKind::kMouseButtonDown, 0, 400, 300);
    Tick();
    ASSERT_TRUE(Current(kCodeMouseLeft));
    // Has to be set before the devices are made again, since that is when the held buttons are
    // read.
    platform::SetNullHeldMouseButtons(c.heldAtSwitch);
    ReinitInputDevices();
    Tick();
    const bool held = c.heldAtSwitch != 0;
    EXPECT_EQ(Current(kCodeMouseLeft), held) << c.why;
    EXPECT_EQ(QueryAsyncKey(0x01) & 0x8000, held ? 0x8000 : 0) << c.why;
    if (held) {
      platform::SetNullHeldMouseButtons(0);
      // In the lost-event case nothing is pushed, so the release below must come from the mouse's
      // held state alone.
      if (c.upEventComes) Push(InputEventKind::kMouseButtonUp, 0, 400, 300);
      Tick();
      EXPECT_TRUE(Released(kCodeMouseLeft)) << c.why;
      EXPECT_FALSE(Current(kCodeMouseLeft)) << c.why;
      // The lost release turning up late is no second one.
      if (!c.upEventComes) Push(InputEventKind::kMouseButtonUp, 0, 400, 300);
      Tick();
      EXPECT_FALSE(Released(kCodeMouseLeft)) << c.why;
    }
    Push(InputEventKind::kMouseButtonDown, 0, 400, 300);
    Tick();
    EXPECT_TRUE(Pressed(kCodeMouseLeft)) << c.why;
    EXPECT_EQ(Words().pressed & Bit(4), Bit(4)) << c.why;
    Push(InputEventKind::kMouseButtonUp, 0, 400, 300);
    Tick();
    EXPECT_TRUE(Released(kCodeMouseLeft)) << c.why;
    platform::SetNullHeldMouseButtons(0);
  }
}

}  // namespace
}  // namespace emaki::testing
