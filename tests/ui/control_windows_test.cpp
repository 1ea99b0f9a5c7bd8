// Control windows: MenuCtrl's records and queries, the cursor move, the
// scripted input, the hover, bindings, item actions, navigation and cells.
#include "ui/control_windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "audio/sound_table.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "scene/scene_script_fixture.h"
#include "script/fixed_math.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/script_threads.h"
#include "services/input_commands.h"
#include "services/pcm_channels.h"
#include "support/picture_fixtures.h"
#include "ui/control_window_parts.h"

namespace emaki::test {
namespace {

constexpr uint32_t kDecide = 0x10;
constexpr uint32_t kCancel = 0x20;
constexpr uint32_t kColour = 0xFF204060;  // B 0x60, G 0x40, R 0x20

class ControlWindows : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    ResetControlWindows();
    ResetButtons();
    BindControlWindowCommands();
  }
  void TearDown() override {
    ResetControlWindows();
    ResetButtons();
    ClearHooks<InputCommandHooks>();
    ClearHooks<InputHooks>();
    ResetIme();
    ResetKeyState();
    SceneScriptTest::TearDown();
  }

  static int32_t* Win(int w) { return EditControlWindow(w)->words.data(); }
  static int32_t* Item(int w, int i) { return EditControlItem(w, i); }

  // A 40 x 20 object of one colour at (x, y) on its own surface.
  static ObjectRecord& Button(int object, int surface, int x, int y, uint32_t colour = kColour) {
    EXPECT_EQ(CreateSurfaceSlot(surface, 40, 20, 0), 1);
    FillSurface(surface, nullptr, colour);
    return PlaceObject(object, surface, x, y);
  }
  static void SetBinding(int w, int i, int k, uint32_t word0, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    int32_t* binding = Item(w, i) + kItemBindings + k * kBindingWords;
    binding[0] = static_cast<int32_t>(word0);
    binding[1] = a;
    binding[2] = b;
    binding[3] = c;
  }
  // This tick's pressed (and held) buttons as the platform would give them.
  static void Press(uint32_t buttons) {
    EditButtonMasks().words.pressed = buttons;
    EditButtonMasks().words.held = buttons;
  }
  static uint32_t State(int w, int i) { return static_cast<uint32_t>(Item(w, i)[kItemState]); }
  static CursorPosition Mouse() { return GetCursorPos(); }
};

// ---------------------------------------------------------------- records

TEST_F(ControlWindows, RecordsHaveTheirDefinedSize) {
  EXPECT_EQ(kControlWindowWords, 285 + 64 * 499);
  EXPECT_EQ(sizeof(ControlWindow), 32221u * 4);
  EXPECT_EQ(sizeof(ScriptedInputChannel), 9u * 4);
  EXPECT_EQ(EditControlWindow(64), nullptr);
  EXPECT_EQ(EditControlWindow(-1), nullptr);
  EXPECT_EQ(EditControlItem(0, 64), nullptr);
}

TEST_F(ControlWindows, DefineOperationsFillTheirWords) {
  RunScript(
      "MenuCtrl 100, 3, 0, 7, 0x1000002, 50, 11, 12, 13, 14\n"
      "MenuCtrl -1, 3, 1, \"panel\"\n"
      "MenuCtrl -1, 3, 4096, 5, 2, 0x10002, 51, 21, 22, 23, 24\n"
      "MenuCtrl -1, 3, 4097, 5, \"knob\"\n");
  const int32_t* w = Win(3);
  EXPECT_EQ(Reg(100), 0);
  EXPECT_EQ(w[kWinNumber], 3);
  EXPECT_EQ(w[kWinKind], 7);
  EXPECT_EQ(w[kWinFlags], 0x1000003);
  EXPECT_EQ(w[kWinObject], 50);
  EXPECT_EQ(std::vector<int32_t>(w + 77, w + 81), (std::vector<int32_t>{11, 12, 13, 14}));
  // "panel" in little-endian bytes.
  EXPECT_EQ(w[kWinName], 0x656E6170);
  EXPECT_EQ(w[kWinName + 1], 0x6C);
  const int32_t* item = Item(3, 5);
  EXPECT_EQ(item[kItemNumber], 5);
  EXPECT_EQ(item[kItemKind], 2);
  EXPECT_EQ(item[kItemFlags], 0x10003);
  EXPECT_EQ(item[kItemObject], 51);
  EXPECT_EQ(std::vector<int32_t>(item + 80, item + 84), (std::vector<int32_t>{21, 22, 23, 24}));
  EXPECT_EQ(item[kItemName], 0x626F6E6B);
}

TEST_F(ControlWindows, NamesAreCutToTheirFieldWithTheirZero) {
  RunScript("MenuCtrl -1, 0, 1, \"" + std::string(40, 'a') + "\"\nMenuCtrl -1, 0, 2, \"" + std::string(300, 'b') +
            "\"");
  const int32_t* w = Win(0);
  EXPECT_EQ(w[kWinName + 6], 0x61616161);
  EXPECT_EQ(w[kWinName + 7], 0x00616161);
  EXPECT_EQ(w[kWinText + 64], 0x00626262);
  EXPECT_EQ(w[kWinText + 65], 0);  // the flags word after the text
}

TEST_F(ControlWindows, WordOperationsComputeStoreAndRefuse) {
  Win(0)[78] = INT32_MIN;
  RunScript(
      "MenuCtrl 100, 0, 16, 77, 5, 0\n"
      "MenuCtrl 101, 0, 16, 77, 3, 16\n"
      "MenuCtrl 102, 0, 16, 77, 0, 19\n"    // by zero: unchanged
      "MenuCtrl 103, 0, 16, 77, 0, 99\n"    // no operation: reads
      "MenuCtrl 104, 0, 16, 78, -1, 19\n"   // INT_MIN / -1: unchanged
      "MenuCtrl 105, 64, 16, 77, 1, 0\n"    // no such window
      "MenuCtrl 106, 0, 16, 32221, 1, 0\n"  // past the record
      "MenuCtrl 107, 0, 17, 81, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12\n"
      "MenuCtrl 108, 0, 4112, 2, 80, 9, 0\n"
      "MenuCtrl 109, 0, 4112, 64, 80, 9, 0\n"  // no such item
      "MenuCtrl 110, 0, 4112, 2, 499, 9, 0\n"
      "MenuCtrl 111, 0, 4113, 2, 497, 3, 1, 2, 3\n"  // would run past the item
      "MenuCtrl 112, 70, 0xFFFF\n"
      "MenuCtrl 113, 5, 77\n");
  EXPECT_EQ(Reg(100), 5);
  EXPECT_EQ(Reg(101), 8);
  EXPECT_EQ(Reg(102), 8);
  EXPECT_EQ(Reg(103), 8);
  EXPECT_EQ(Reg(104), INT32_MIN);
  EXPECT_EQ(Reg(105), 0);
  EXPECT_EQ(Reg(106), 0);
  EXPECT_EQ(Reg(108), 9);
  EXPECT_EQ(Reg(109), 0);
  EXPECT_EQ(Reg(110), 0);
  // op 0xFFFF cleared every window and gives the window operand back.
  EXPECT_EQ(Reg(112), 70);
  EXPECT_EQ(Win(0)[77], 0);
  EXPECT_EQ(Item(0, 2)[80], 0);
  // An unknown op gives the window operand.
  EXPECT_EQ(Reg(113), 5);
}

TEST_F(ControlWindows, SettingWordsStopsAtTenValues) {
  RunScript("MenuCtrl -1, 1, 17, 81, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12\n");
  const int32_t* w = Win(1);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(w[81 + k], k + 1) << k;
  EXPECT_EQ(w[91], 0);
}

TEST_F(ControlWindows, WordTestsGiveTheirResultAndWaitOnZero) {
  struct Case {
    int32_t word, test, want;
  };
  const Case cases[] = {
      {0, 240, 1},  {3, 240, 0},  {3, 241, 1}, {0, 241, 0}, {1, 242, 1}, {0, 242, 0}, {0, 243, 1},
      {-1, 243, 0}, {-1, 244, 1}, {0, 244, 0}, {0, 245, 1}, {1, 245, 0}, {7, 9, 7},   {0, 9, 0},
  };
  for (const Case& c : cases) {
    Win(0)[77] = c.word;
    RunScript("@101 = 0\nMenuCtrl 100, 0, 18, 77, 0, 99, " + std::to_string(c.test) + "\n@101 = 1\n");
    EXPECT_EQ(Reg(100), c.want) << c.word << " test " << c.test;
    EXPECT_EQ(Reg(101), c.want != 0 ? 1 : 0) << "a result of 0 waits";
  }
  // The computed value is not stored.
  Win(0)[77] = 5;
  RunScript("MenuCtrl 100, 0, 18, 77, 2, 16, 9\n");
  EXPECT_EQ(Reg(100), 7);
  EXPECT_EQ(Win(0)[77], 5);
}

TEST_F(ControlWindows, TheWantTestAsksForDefinedShownAndUsable) {
  struct Case {
    int32_t flags, state, mode, want, result;
  };
  const Case cases[] = {
      {0, 0, -1, 0, 1},          // undefined passes want 0
      {0, 0, -1, 1, 0},          // and fails want 1
      {0x3, 0, 1, 1, 1},         // defined, active: usable
      {0x3, 0, 0, 1, 0},         // not "not usable"
      {0x23, 0, 1, 1, 0},        // disabled
      {0x1, 0, 0, 1, 1},         // not active
      {0x3, 0x400000, 1, 1, 0},  // hidden fails want 1
      {0x3, 0x400000, -1, 0, 1}, {0x3, 0, -1, -1, 1},
  };
  for (const Case& c : cases) {
    Win(2)[kWinFlags] = c.flags;
    Win(2)[kWinState] = c.state;
    RunScript("MenuCtrl 100, 2, 19, " + std::to_string(c.mode) + ", " + std::to_string(c.want) + "\n");
    EXPECT_EQ(Reg(100), c.result) << c.flags << " " << c.state << " " << c.mode << " " << c.want;
  }
  // The item form tests the window and the item together.
  Win(2)[kWinFlags] = 0x3;
  Win(2)[kWinState] = 0;
  Item(2, 1)[kItemFlags] = 0x23;
  RunScript("MenuCtrl 100, 2, 4115, 1, 1, 1\n");
  EXPECT_EQ(Reg(100), 0);
  Item(2, 1)[kItemFlags] = 0x3;
  RunScript("MenuCtrl 100, 2, 4115, 1, 1, 1\n");
  EXPECT_EQ(Reg(100), 1);
}

TEST_F(ControlWindows, SuspendRaisesLowersAndClearsTheCount) {
  auto count = [](int w) { return (static_cast<uint32_t>(Win(w)[kWinFlags]) >> 8) & 0xF; };
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 1, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 2, 0, 1, 3, 0, 0, 0, 0, 0\n"
      // Every window but window 1 (word 0 == 1 passes).
      "MenuCtrl -1, 0, 24, 1, 0, 1, 241\n");
  EXPECT_EQ(count(0), 1u);
  EXPECT_EQ(count(1), 0u);
  EXPECT_EQ(count(2), 1u);
  EXPECT_EQ(count(3), 0u) << "undefined windows stay";
  // Lowered for windows numbered 1 or less.
  RunScript("MenuCtrl -1, 0, 24, 0, 0, 1, 0\n");
  EXPECT_EQ(count(0), 0u);
  EXPECT_EQ(count(2), 1u);
  // An unknown test fails everywhere; the count stops at 15.
  for (int k = 0; k < 20; ++k) RunScript("MenuCtrl -1, 0, 24, 1, 0, 0, 7\n");
  EXPECT_EQ(count(1), 15u);
  RunScript("MenuCtrl -1, 0, 24, -1, 0, 63, 0\n");
  EXPECT_EQ(count(0), 0u);
  EXPECT_EQ(count(1), 0u);
  EXPECT_EQ(count(2), 0u);
}

TEST_F(ControlWindows, ASuspendedWindowIsNotRun) {
  Button(10, 5, 100, 100);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 0x103, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\n");
  SetBinding(0, 0, 4, 0x1000000 | 1);
  Press(kDecide);
  UpdateControlWindows();
  EXPECT_EQ(State(0, 0) & kStateDecided, 0u);
  ClearBits(Win(0)[kWinFlags], kWinSuspendMask);
  UpdateControlWindows();
  EXPECT_NE(State(0, 0) & kStateDecided, 0u);
}

TEST_F(ControlWindows, AThreadEntryStartsOnTheWindowsObject) {
  AllocObject(40);
  runner().AddScript("panel",
                     ":s\nMenuCtrl -1, 0, 0, 1, 0x3, 40, 0, 0, 0, 0\nMenuCtrl -1, 0, 3, 2, \"idle\"\n"
                     "Wait 1000\n:idle\n@120 = @120 + 1\nWait 1\nJump \"idle\"\n");
  ASSERT_TRUE(runner().Start("panel"));
  runner().Tick();
  SetBits(Win(0)[kWinFlags], kWinStartThread | (2u << 16));
  UpdateControlWindows();
  EXPECT_GE(ThreadPosition(40), 0);
  EXPECT_EQ(Win(0)[kWinFlags] & static_cast<int32_t>(kWinStartThread), 0);
  runner().Tick();
  EXPECT_EQ(Reg(120), 1);
}

TEST_F(ControlWindows, WordTestsOfDivisionsThatCannotBeDoneKeepTheirRules) {
  // Division by 0 leaves the word; INT_MIN / -1 wraps to INT_MIN and its
  // remainder is 0. The test is taken on that, nothing is stored, and a
  // result of 0 waits.
  struct Case {
    int32_t word, value, code, test, want;
  };
  const Case cases[] = {
      {7, 0, 19, 99, 7},    // 7 / 0: the word
      {7, 0, 20, 99, 7},    // 7 % 0: the word
      {7, 0, 35, 99, 7},    // unsigned 7 / 0
      {0, 0, 19, 240, 1},   // 0 / 0 is 0: == 0
      {-4, 0, 19, 244, 1},  // -4 / 0 is -4: < 0
      {INT32_MIN, -1, 19, 99, INT32_MIN},
      {INT32_MIN, -1, 19, 244, 1},         // still below 0
      {INT32_MIN, -1, 20, 240, 1},         // remainder 0
      {INT32_MIN, -1, 20, 241, 0},         // and != 0 fails: waits
      {INT32_MIN, -1, 34, 99, INT32_MIN},  // INT_MIN x -1 wraps too
  };
  for (const Case& c : cases) {
    for (const bool item : {false, true}) {
      int32_t& word = item ? Item(1, 2)[80] : Win(1)[77];
      word = c.word;
      const std::string op = item ? "4114, 2, 80, " : "18, 77, ";
      RunScript("@101 = 0\nMenuCtrl 100, 1, " + op + std::to_string(c.value) + ", " + std::to_string(c.code) + ", " +
                std::to_string(c.test) + "\n@101 = 1\n");
      const std::string what = std::to_string(c.word) + " code " + std::to_string(c.code) + " test " +
                               std::to_string(c.test) + (item ? " item" : " window");
      EXPECT_EQ(Reg(100), c.want) << what;
      EXPECT_EQ(Reg(101), c.want != 0 ? 1 : 0) << what << ": a result of 0 waits";
      EXPECT_EQ(word, c.word) << what << ": not stored";
    }
  }
}

TEST_F(ControlWindows, TheItemTextFillsItsWordsAndTheCellRestartClearsTheStep) {
  int32_t* item = Item(4, 7);
  item[kItemFlags] = 0x3;
  item[kItemCellStep] = 5;
  item[kItemCellTimer] = 3;
  item[kItemCellStep - 1] = 11;  // the cell entries before
  item[kItemBindings] = 12;      // and the bindings after
  RunScript("MenuCtrl 100, 4, 4098, 7, \"ab\"\nMenuCtrl 101, 4, 4128, 7\n");
  EXPECT_EQ(Reg(100), 0);
  EXPECT_EQ(Reg(101), 0);
  // "ab" in little-endian bytes, then zeros.
  EXPECT_EQ(item[kItemText], 0x6261);
  EXPECT_EQ(item[kItemText + 1], 0);
  EXPECT_EQ(item[kItemCellStep], 0);
  EXPECT_EQ(item[kItemCellTimer], 0);
  EXPECT_EQ(item[kItemCellStep - 1], 11);
  EXPECT_EQ(item[kItemBindings], 12);
  // 256 bytes hold 255 characters and their zero; the flags word after stays.
  RunScript("MenuCtrl -1, 4, 4098, 7, \"" + std::string(300, 'c') + "\"\n");
  EXPECT_EQ(item[kItemText + 62], 0x63636363);
  EXPECT_EQ(item[kItemText + 63], 0x00636363);
  EXPECT_EQ(item[kItemFlags], 0x3);
  EXPECT_EQ(item[kItemName], 0) << "the name is another field";
  // Items past 63 are refused.
  RunScript("MenuCtrl 100, 4, 4098, 64, \"x\"\nMenuCtrl 101, 4, 4128, -1\n");
  EXPECT_EQ(Reg(100), 0);
  EXPECT_EQ(Reg(101), 0);
}

InputWindowInfo g_windowInfo;
InputWindowInfo TestWindowInfo() { return g_windowInfo; }

TEST_F(ControlWindows, ReadingTheCursorAgainTakesTheSystemsPosition) {
  SetHook(&InputHooks::windowInfo, TestWindowInfo);
  struct Case {
    bool fullScreen;
    int clientLeft, clientTop;
  };
  const Case cases[] = {{false, 50, 30}, {false, 0, 0}, {true, 0, 0}};
  for (const Case& c : cases) {
    g_windowInfo = {c.fullScreen, c.clientLeft, c.clientTop, 800, 600};
    SetCursorClientPos(200, 100);
    SampleInputDevices();
    SetCursorPosValue({7, 9});
    RunScript("MenuCtrl 100, 0, 8211\n");
    // A window's client position; in full screen the client area is the
    // screen, so its screen position is the same point.
    EXPECT_EQ(Mouse().x, 200) << c.fullScreen << " " << c.clientLeft;
    EXPECT_EQ(Mouse().y, 100) << c.fullScreen << " " << c.clientLeft;
    EXPECT_EQ(Reg(100), 0);
  }
}

TEST_F(ControlWindows, OpsThatDoNothingGiveZeroAndTheReleaseWaitHoldsTheScript) {
  Win(3)[77] = 5;
  SetRegister(100, 77);
  for (int op = 8240; op <= 8245; ++op) {
    RunScript("MenuCtrl 100, 3, " + std::to_string(op) + "\n@101 = " + std::to_string(op) + "\n");
    EXPECT_EQ(Reg(100), 0) << op;
    EXPECT_EQ(Reg(101), op) << op << " does not wait";
    EXPECT_EQ(Win(3)[77], 5) << op;
  }
  // The op after them is an unknown one: the window operand.
  RunScript("MenuCtrl 100, 3, 8246\n");
  EXPECT_EQ(Reg(100), 3);
  // 8255 waits while no button is released, and then gives 0.
  SetRegister(100, 77);
  EditButtonMasks().words.pressed = 0x10;
  EditButtonMasks().words.held = 0x10;
  RunScript("@101 = 0\nMenuCtrl 100, 3, 8255\n@101 = 1\n");
  EXPECT_EQ(Reg(101), 0);
  EXPECT_EQ(Reg(100), 0);
  runner().Tick();
  EXPECT_EQ(Reg(101), 0) << "still nothing released";
  EditButtonMasks().words = {};
  EditButtonMasks().words.released = 0x10;
  SetRegister(100, 77);
  runner().Tick();
  EXPECT_EQ(Reg(101), 1);
  EXPECT_EQ(Reg(100), 0);
}

TEST_F(ControlWindows, MenuCtrlDoesNothingWhileAPageIsReplayed) {
  Win(2)[kWinFlags] = 0x3;
  Win(2)[77] = 5;
  Item(2, 1)[80] = 6;
  Item(2, 1)[kItemCellStep] = 4;
  for (int r = 100; r <= 107; ++r) SetRegister(r, 77);
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  RunScript(
      "MenuCtrl 100, 0, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl 101, 2, 16, 77, 1, 16\n"
      "MenuCtrl 102, 2, 4112, 1, 80, 1, 16\n"
      "MenuCtrl 103, 2, 4128, 1\n"
      "MenuCtrl 104, 2, 18, 77, 0, 0, 240\n"  // would wait
      "MenuCtrl 105, 2, 8255\n"               // would wait
      "MenuCtrl 106, 2, 0xFFFF\n"
      "MenuCtrl 107, 2, 77\n"
      "@108 = 1\n");
  ScriptRun().runModeFlags &= ~kRunModeReplay;
  ScriptRun().replayObject = -1;
  for (int r = 100; r <= 107; ++r) EXPECT_EQ(Reg(r), 77) << "no result into @" << r;
  EXPECT_EQ(Reg(108), 1) << "nothing waits";
  EXPECT_EQ(Win(0)[kWinFlags], 0) << "nothing defined";
  EXPECT_EQ(Win(2)[77], 5);
  EXPECT_EQ(Item(2, 1)[80], 6);
  EXPECT_EQ(Item(2, 1)[kItemCellStep], 4);
  EXPECT_EQ(Win(2)[kWinFlags], 0x3) << "nothing cleared";
  // Out of the replay the same statements act.
  RunScript("MenuCtrl 101, 2, 16, 77, 1, 16\n");
  EXPECT_EQ(Reg(101), 6);
}

// ---------------------------------------------------------------- cursor move

TEST_F(ControlWindows, ALinearMoveArrivesOnTheTenthTickAndFinishesOnTheEleventh) {
  SetCursorPosValue({0, 0});
  RunScript("MenuCtrl -1, 0, 8192, 1, 0\nMenuCtrl -1, 0, 8208, 1, 100, 50, 10\n");
  for (int tick = 1; tick <= 10; ++tick) {
    UpdateControlWindows();
    EXPECT_EQ(Mouse().x, 100 * tick / 10) << tick;
    EXPECT_EQ(Mouse().y, 50 * tick / 10) << tick;
    EXPECT_TRUE(CursorMoveRunning()) << tick;
  }
  UpdateControlWindows();
  EXPECT_FALSE(CursorMoveRunning());
  EXPECT_EQ(EditCursorMove().word, 0x10001u);
  EXPECT_NE(GetKeyCursorWord() & 0x80000000u, 0u) << "the platform leaves the cursor alone";
  RunScript(
      "MenuCtrl 100, 0, 8209, 0, 0\nMenuCtrl 101, 0, 8209, 2, 1\nMenuCtrl 102, 0, 8209, 3, 0\n"
      "MenuCtrl 103, 0, 8210\n");
  EXPECT_EQ(Reg(100), 0x10001);
  EXPECT_EQ(Reg(101), 50);
  EXPECT_EQ(Reg(102), 10);  // the count stops at the length
  EXPECT_EQ(Reg(103), 1);
  RunScript("MenuCtrl -1, 0, 8192, 0, 0\n");
  UpdateControlWindows();
  EXPECT_EQ(GetKeyCursorWord() & 0x80000000u, 0u);
}

// From (10, 20) to (410, 220) over 8 ticks. The positions were worked out
// apart from the code: the sine ease is start + (target - start) *
// sin(c pi / 16), the cosine ease start + (target - start) * (1 - cos(c pi /
// 8)) / 2, truncated (each stays put under a change of one in the 16.16
// sine), and the ninth tick ends at the target.
TEST_F(ControlWindows, EasedMovesFollowTheirCurves) {
  const struct {
    int kind;
    CursorPosition want[9];
  } cases[] = {
      {2, {{88, 59}, {163, 96}, {232, 131}, {292, 161}, {342, 186}, {379, 204}, {402, 216}, {410, 220}, {410, 220}}},
      {4, {{25, 27}, {68, 49}, {133, 81}, {210, 120}, {286, 158}, {351, 190}, {394, 212}, {410, 220}, {410, 220}}},
  };
  for (const auto& c : cases) {
    ResetControlWindows();
    SetCursorPosValue({10, 20});
    RunScript("MenuCtrl -1, 0, 8192, 1, 0\nMenuCtrl -1, 0, 8208, " + std::to_string(c.kind) + ", 410, 220, 8\n");
    for (int tick = 1; tick <= 9; ++tick) {
      UpdateControlWindows();
      EXPECT_EQ(Mouse().x, c.want[tick - 1].x) << c.kind << " tick " << tick;
      EXPECT_EQ(Mouse().y, c.want[tick - 1].y) << c.kind << " tick " << tick;
      EXPECT_EQ(CursorMoveRunning(), tick <= 8) << c.kind << " tick " << tick;
    }
  }
}

TEST_F(ControlWindows, AConstantSpeedMoveGoesItsPixelsPerTick) {
  SetCursorPosValue({0, 0});
  // 50 pixels away at 10 a tick.
  RunScript("MenuCtrl -1, 0, 8192, 1, 0\nMenuCtrl -1, 0, 8208, 16, 30, 40, 10\n");
  const CursorPosition want[] = {{6, 8}, {12, 16}, {18, 24}, {24, 32}, {30, 40}};
  for (const CursorPosition& p : want) {
    UpdateControlWindows();
    EXPECT_EQ(Mouse().x, p.x);
    EXPECT_EQ(Mouse().y, p.y);
  }
  EXPECT_FALSE(CursorMoveRunning());
  EXPECT_EQ(EditCursorMove().word, 0x100010u);
  // A speed of 0 would never arrive: it ends at the target at once.
  RunScript("MenuCtrl -1, 0, 8208, 16, 300, 40, 0\n");
  UpdateControlWindows();
  EXPECT_EQ(Mouse().x, 300);
  EXPECT_FALSE(CursorMoveRunning());
}

TEST_F(ControlWindows, AMoveAcrossTheWholePlaneKeepsItsArithmetic) {
  CursorMove& m = EditCursorMove();
  m.on = true;
  m.word = kMoveConstantSpeed;
  m.start = {INT32_MIN, INT32_MIN};
  m.target = {INT32_MAX, INT32_MAX};
  m.length = 1 << 30;
  // The distance is about 6.07e9: five steps of 2^30 fall short, the sixth arrives.
  int32_t last = INT32_MIN;
  for (int tick = 1; tick <= 6; ++tick) {
    UpdateControlWindows();
    EXPECT_GT(Mouse().x, last) << tick;
    EXPECT_EQ(Mouse().x, Mouse().y) << tick;
    EXPECT_EQ(CursorMoveRunning(), tick < 6) << tick;
    last = Mouse().x;
  }
  EXPECT_EQ(Mouse().x, INT32_MAX);
}

TEST_F(ControlWindows, TheMoveWaitHoldsTheScriptUntilTheMoveEnds) {
  SetCursorPosValue({0, 0});
  RunScript("MenuCtrl -1, 0, 8192, 1, 0\nMenuCtrl -1, 0, 8208, 1, 20, 0, 2\nMenuCtrl -1, 0, 8210\n@100 = 1\n");
  EXPECT_EQ(Reg(100), 0);
  for (int k = 0; k < 3; ++k) {
    UpdateControlWindows();
    runner().Tick();
  }
  EXPECT_EQ(Reg(100), 1);
}

// ---------------------------------------------------------------- scripted input

TEST_F(ControlWindows, PlaybackWithNothingInjectedKeepsTheRealButtonsFromTheWindows) {
  Button(10, 5, 100, 100);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 8192, 0, 1\n");
  SetBinding(0, 0, 4, 0x1000000 | 1);
  Press(kDecide);
  UpdateControlWindows();
  EXPECT_EQ(ControlInput().words.pressed, 0u);
  EXPECT_EQ(GetButtonMasks().words.pressed, kDecide) << "scripts still see the real input";
  EXPECT_EQ(State(0, 0) & kStateDecided, 0u);
  // Switched off, the real input reaches the windows again.
  RunScript("MenuCtrl -1, 0, 8192, 0, 0\n");
  Press(kDecide);
  UpdateControlWindows();
  EXPECT_EQ(ControlInput().words.pressed, kDecide);
  EXPECT_NE(State(0, 0) & kStateDecided, 0u);
}

TEST_F(ControlWindows, AChannelInjectsItsValueWhileItsStepIsOdd) {
  RunScript("MenuCtrl -1, 0, 8192, 0, 1\nMenuCtrl -1, 0, 8224, 1, 0, 0x10, 2, 3, 1, 0, 0, 0, 0\n");
  // Step 0 lasts three ticks, step 1 one tick, then the channel is done.
  const uint32_t want[] = {0, 0, 0x10, 0, 0};
  for (size_t tick = 0; tick < std::size(want); ++tick) {
    UpdateControlWindows();
    EXPECT_EQ(ControlInput().words.pressed, want[tick]) << tick + 1;
  }
  EXPECT_EQ(EditScriptedPlayback().word, 0x10001u);
  RunScript(
      "MenuCtrl 100, 0, 8225, 0, 0, 0\nMenuCtrl 101, 0, 8225, 1, 0, 0\nMenuCtrl 102, 0, 8225, 2, 0, 1\n"
      "MenuCtrl 103, 0, 8226\n");
  EXPECT_EQ(Reg(100), 0x10001);
  EXPECT_EQ(Reg(101), 0x10);
  EXPECT_EQ(Reg(102), 2);
  EXPECT_EQ(Reg(103), 1);
}

TEST_F(ControlWindows, TheClickPresetPressesHoldsAndReleases) {
  // n 2, wait 2 ticks, hold 3 ticks: pressed on tick 2, held on 2 to 4,
  // released on tick 5.
  RunScript("MenuCtrl -1, 0, 8192, 0, 1\nMenuCtrl -1, 0, 8224, 7, -1, 0x10, 2, 2, 3, 0, 0, 0, 0\n");
  struct Tick {
    uint32_t pressed, held, released;
  };
  const Tick want[] = {{0, 0, 0}, {0x10, 0x10, 0}, {0, 0x10, 0}, {0, 0x10, 0}, {0, 0, 0x10}, {0, 0, 0}};
  for (size_t tick = 0; tick < std::size(want); ++tick) {
    UpdateControlWindows();
    const ButtonMaskWords& w = ControlInput().words;
    EXPECT_EQ(w.pressed, want[tick].pressed) << tick + 1;
    EXPECT_EQ(w.held, want[tick].held) << tick + 1;
    EXPECT_EQ(w.released, want[tick].released) << tick + 1;
  }
  EXPECT_EQ(EditScriptedPlayback().word, 0x70007u);
}

TEST_F(ControlWindows, KeyChannelsSetTheirArrayByte) {
  struct Case {
    int channel;
    int array;  // 0 pressed, 1 released, 2 current
  };
  const Case cases[] = {{10, 0}, {11, 1}, {12, 2}, {13, 0}, {14, 1}, {15, 2}};
  for (const Case& c : cases) {
    ResetControlWindows();
    RunScript("MenuCtrl -1, 0, 8192, 0, 1\nMenuCtrl -1, 0, 8224, " + std::to_string(1 << c.channel) + ", " +
              std::to_string(c.channel) + ", 30, 2, 1, 5, 0, 0, 0, 0\n");
    UpdateControlWindows();
    const ControlInputCopy& in = ControlInput();
    const uint8_t bytes[] = {in.pressed[30], in.released[30], in.current[30]};
    for (int a = 0; a < 3; ++a) EXPECT_EQ(bytes[a], a == c.array ? 0x80 : 0) << c.channel << " array " << a;
  }
  // A channel outside -1 to 15 still sets the playback word (only window
  // and item numbers are refused) and records no channel; an input code
  // past the arrays sets no byte.
  ResetControlWindows();
  RunScript("MenuCtrl -1, 0, 8192, 0, 1\nMenuCtrl -1, 0, 8224, 0x20, 5, 30, 2, 1, 5, 0, 0, 0, 0\n");
  ASSERT_EQ(EditScriptedPlayback().word, 0x20u);
  const ScriptedPlayback before = EditScriptedPlayback();
  const struct {
    int channel;
    uint32_t bits;
  } outside[] = {{16, 0xFFFF}, {-2, 0x1}, {1000, 0x8000}, {-100000, 0x30003}};
  for (const auto& c : outside) {
    RunScript("MenuCtrl -1, 0, 8224, " + std::to_string(c.bits) + ", " + std::to_string(c.channel) +
              ", 77, 9, 8, 7, 6, 5, 4, 3\n");
    EXPECT_EQ(EditScriptedPlayback().word, c.bits) << c.channel;
    EXPECT_EQ(EditScriptedPlayback().values, before.values) << c.channel;
    for (size_t k = 0; k < before.channels.size(); ++k) {
      EXPECT_EQ(EditScriptedPlayback().channels[k].stepCount, before.channels[k].stepCount) << c.channel << " " << k;
      EXPECT_EQ(EditScriptedPlayback().channels[k].lengths, before.channels[k].lengths) << c.channel << " " << k;
    }
  }
  RunScript("MenuCtrl -1, 0, 8224, 0x400, 10, 352, 2, 1, 5, 0, 0, 0, 0\n");
  EXPECT_EQ(EditScriptedPlayback().word, 0x400u);
  UpdateControlWindows();
  for (uint8_t b : ControlInput().pressed) EXPECT_EQ(b, 0);
}

TEST_F(ControlWindows, KeyResetTakesTheInputCopyAgain) {
  SetHook(&InputCommandHooks::retakeControlInput, TakeControlInput);
  BindInputCommands();
  Press(kDecide);
  UpdateControlWindows();
  EXPECT_EQ(ControlInput().words.pressed, kDecide);
  RunScript("KeyReset\n");
  EXPECT_EQ(ControlInput().words.pressed, 0u);
}

// ---------------------------------------------------------------- hover and bindings

TEST_F(ControlWindows, HoverRecordsTheHitPixelOrTheMousePosition) {
  Button(10, 5, 100, 100);
  Button(11, 6, 300, 100);
  Button(12, 7, 500, 100, 0xFF000000);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 0, 2, 0x703, 10, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 1, 2, 0xC03, 11, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 2, 2, 0x1003, 12, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 3, 2, 0x3, 12, 0, 0, 0, 0\n");
  struct Case {
    int x, y, item;
    int32_t w85, w86, w87, w88;
  };
  const Case cases[] = {
      {110, 105, 0, 0x60, 0x40, 0x20, 0x204060},
      {250, 105, 0, -1, -1, -1, 0},           // off the object
      {312, 107, 1, 12, 7, 0x20, 0x204060},   // relative position, and red
      {510, 105, 2, -1, -1, -1, 0x7F000000},  // black counts with 0x1000
      {510, 105, 3, -1, -1, -1, 0},           // and is no hit without it
  };
  for (const Case& c : cases) {
    SetCursorPosValue({c.x, c.y});
    UpdateControlWindows();
    const int32_t* item = Item(0, c.item);
    EXPECT_EQ(item[85], c.w85) << c.x << " item " << c.item;
    EXPECT_EQ(item[86], c.w86) << c.x << " item " << c.item;
    EXPECT_EQ(item[87], c.w87) << c.x << " item " << c.item;
    EXPECT_EQ(item[88], c.w88) << c.x << " item " << c.item;
    EXPECT_EQ((State(0, c.item) & kStateUnderMouse) != 0, c.w88 != 0) << c.x << " item " << c.item;
  }
  // Last tick's words are kept in 89 to 92.
  SetCursorPosValue({110, 105});
  UpdateControlWindows();
  UpdateControlWindows();
  EXPECT_EQ(Item(0, 0)[89], 0x60);
  EXPECT_EQ(Item(0, 0)[92], 0x204060);
}

TEST_F(ControlWindows, AHitPictureReplacesTheObjectsOwnForTheHoverOnly) {
  Button(10, 5, 100, 100);
  // Hit map: left half blue 1, right half blue 2, as cell 1 of its table.
  ASSERT_EQ(CreateSurfaceSlot(8, 80, 20, 0), 1);
  const Rect left{40, 0, 60, 20}, right{60, 0, 80, 20};
  FillSurface(8, nullptr, 0);
  FillSurface(8, &left, 0xFF000001);
  FillSurface(8, &right, 0xFF000002);
  SurfaceCell cells[] = {{0, 0, 40, 20, 0, 0}, {40, 0, 40, 20, 0, 0}, {0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(SetSurfaceCells(8, cells, 1), 1);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 0, 2, 0x103, 10, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4113, 0, 369, 2, 8, 1\n");
  SetCursorPosValue({105, 105});
  UpdateControlWindows();
  EXPECT_EQ(Item(0, 0)[88], 1);
  SetCursorPosValue({135, 105});
  UpdateControlWindows();
  EXPECT_EQ(Item(0, 0)[88], 2);
  const ObjectRecord& o = Object(10);
  EXPECT_EQ(o[kSourceSurface], 5) << "the object keeps its own picture";
  EXPECT_EQ(o[kSrcRectX], 0);
}

TEST_F(ControlWindows, AnItemThatStopsTheSearchHidesLaterItems) {
  Button(10, 5, 100, 100);
  Button(11, 6, 100, 100);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 0, 2, 0x2003, 10, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 1, 2, 0x3, 11, 0, 0, 0, 0\n");
  SetCursorPosValue({110, 105});
  UpdateControlWindows();
  EXPECT_NE(State(0, 0) & kStateUnderMouse, 0u);
  EXPECT_EQ(State(0, 1) & kStateUnderMouse, 0u);
  Item(0, 0)[kItemFlags] = 0x3;
  UpdateControlWindows();
  EXPECT_NE(State(0, 1) & kStateUnderMouse, 0u);
}

TEST_F(ControlWindows, AnUnderTheMouseBindingFiresOnlyUnderTheMouse) {
  Button(10, 5, 100, 100);
  RunScript("MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\n");
  SetBinding(0, 0, 4, 0x1000000 | 0x10000 | 1);
  SetBinding(0, 0, 5, 0x1000000 | 0x10000 | 2);
  struct Case {
    int x;
    uint32_t buttons, state;
  };
  const Case cases[] = {
      {110, kDecide, kStateDecided},
      {300, kDecide, 0},
      {110, kCancel, kStateCancelled},
      {110, 0, 0},
      {110, 0x40, 0},  // no binding listens to button 6
  };
  for (const Case& c : cases) {
    SetCursorPosValue({c.x, 105});
    Press(c.buttons);
    UpdateControlWindows();
    EXPECT_EQ(State(0, 0) & (kStateDecided | kStateCancelled), c.state) << c.x << " " << c.buttons;
  }
}

TEST_F(ControlWindows, ButtonConditionsLetOneActionFirePerWindowAndTick) {
  for (int k = 0; k < 3; ++k) Button(10 + k, 5 + k, 100 + 100 * k, 100);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 1, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 1, 2, 3, 11, 0, 0, 0, 0\n"
      "MenuCtrl -1, 1, 4096, 0, 2, 3, 12, 0, 0, 0, 0\n");
  SetBinding(0, 0, 4, 0x1000000 | 0x100000 | 1);
  SetBinding(0, 1, 4, 0x1000000 | 0x100000 | 1);
  SetBinding(1, 0, 4, 0x1000000 | 0x100000 | 1);
  // Item 1 also listens to button 5, but only while nothing of the window fired.
  SetBinding(0, 1, 5, 0x1000000 | 0x200000 | 2);
  Press(kDecide | kCancel);
  UpdateControlWindows();
  EXPECT_EQ(State(0, 0) & 3, kStateDecided);
  EXPECT_EQ(State(0, 1) & 3, 0u);
  EXPECT_EQ(State(1, 0) & 3, kStateDecided) << "another window fires on its own";
  // Without the conditions both items fire.
  SetBinding(0, 1, 4, 0x1000000 | 1);
  SetBinding(0, 1, 5, 0x1000000 | 2);
  UpdateControlWindows();
  EXPECT_EQ(State(0, 1) & 3, kStateDecided | kStateCancelled);
}

TEST_F(ControlWindows, TwoActionsOfABindingShareItsArguments) {
  Button(10, 5, 100, 100);
  RunScript("MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 3, 10, 5, 0, 0, 0\n");
  SetRegister(300, 0);
  // 243 sets @300 to 7 (two words), then 20 raises word 80 toward 9.
  SetBinding(0, 0, 4, 0x1000000 | (20 << 8) | 243, 300, 7, 9);
  Press(kDecide);
  UpdateControlWindows();
  EXPECT_EQ(Reg(300), 7);
  EXPECT_EQ(Item(0, 0)[80], 6);
  EXPECT_NE(State(0, 0) & kStateValueStepped, 0u);
}

TEST_F(ControlWindows, BindingsListenToTheInputWordsTheyChoose) {
  Button(10, 5, 100, 100);
  RunScript("MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\n");
  enum Word { kNone, kPressed, kHeld, kRepeat, kSlowRepeat, kReleased, kMouseWords };
  struct Case {
    uint32_t listens;
    Word word;
    bool fires;
  };
  const Case cases[] = {
      {kBindHeld, kHeld, true},
      {kBindHeld, kPressed, false},
      {kBindRepeat, kRepeat, true},
      {kBindRepeat, kHeld, false},
      {kBindSlowRepeat, kSlowRepeat, true},
      {kBindSlowRepeat, kRepeat, false},
      {kBindReleased, kReleased, true},
      {kBindReleased, kHeld, false},
      {kBindPressed, kReleased, false},
      {kBindHeld | kBindReleased, kReleased, true},  // any of the chosen words
      {kBindHeld | kBindReleased, kHeld, true},
      {kBindPressed | kBindHeld | kBindRepeat | kBindSlowRepeat | kBindReleased, kMouseWords, false},
      {0, kHeld, false},  // a binding that listens to nothing
  };
  for (const Case& c : cases) {
    SetBinding(0, 0, 4, c.listens | 1);
    ResetButtons();
    ButtonMasks& m = EditButtonMasks();
    uint32_t* words[] = {nullptr,         &m.words.pressed,    &m.words.held,
                         &m.words.repeat, &m.words.slowRepeat, &m.words.released};
    if (c.word == kMouseWords) {
      m.mousePressed = m.mouseReleased = m.mouseHeld = m.mouseRepeat = kDecide;
    } else if (c.word != kNone) {
      *words[c.word] = kDecide;
    }
    UpdateControlWindows();
    EXPECT_EQ((State(0, 0) & kStateDecided) != 0, c.fires) << std::hex << c.listens << " word " << c.word;
  }
  // Binding k listens to button bit k of the word, and to no other.
  SetBinding(0, 0, 4, 0);
  SetBinding(0, 0, 6, kBindRepeat | 2);
  ResetButtons();
  EditButtonMasks().words.repeat = kDecide | kCancel;
  UpdateControlWindows();
  EXPECT_EQ(State(0, 0) & (kStateDecided | kStateCancelled), 0u);
  EditButtonMasks().words.repeat = 0x40;
  UpdateControlWindows();
  EXPECT_EQ(State(0, 0) & (kStateDecided | kStateCancelled), kStateCancelled);
}

TEST_F(ControlWindows, ItemConditionsCountOnlyTheItemsOwnActions) {
  Button(10, 5, 100, 100);
  Button(11, 6, 300, 100);
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\n"
      "MenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 1, 2, 3, 11, 0, 0, 0, 0\n");
  // Item 0 acts on button 4 first; then item 1 on button 3 (binding 3),
  // then item 1's binding 4 under test, which cancels.
  struct Case {
    uint32_t condition;
    uint32_t buttons;
    int32_t firstCode;  // item 1's binding 3: 1 applies, 3 does not
    bool cancels;
  };
  const Case cases[] = {
      // This item fired on button 3, another item on button 4: neither is
      // this item's action on button 4.
      {kBindItemButtonFree, 0x18, 1, true},
      {kBindItemButtonFree, 0x10, 1, true},
      // Any action of this item counts for 0x800000.
      {kBindItemFree, 0x18, 1, false},
      {kBindItemFree, 0x10, 1, true},  // item 0's action is not this item's
      {kBindItemFree, 0x18, 3, true},  // a code that does not apply fires nothing
      // The window's conditions count item 0's action too.
      {kBindWindowButtonFree, 0x10, 1, false},
      {kBindWindowFree, 0x18, 3, false},
      {kBindItemButtonFree | kBindItemFree, 0x18, 1, false},
      {kBindItemButtonFree | kBindItemFree, 0x18, 3, true},
  };
  for (const Case& c : cases) {
    SetBinding(0, 0, 4, kBindPressed | 1);
    SetBinding(0, 1, 3, kBindPressed | static_cast<uint32_t>(c.firstCode));
    SetBinding(0, 1, 4, kBindPressed | c.condition | 2);
    Press(c.buttons);
    UpdateControlWindows();
    EXPECT_EQ((State(0, 1) & kStateCancelled) != 0, c.cancels)
        << std::hex << c.condition << " buttons " << c.buttons << " first code " << c.firstCode;
    EXPECT_EQ((State(0, 0) & kStateDecided) != 0, (c.buttons & kDecide) != 0);
  }
}

TEST_F(ControlWindows, WhileTheImeIsOpenOnlyAHeldMouseButtonLetsBindingsFire) {
  Button(10, 5, 100, 100);
  RunScript("MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\n");
  SetBinding(0, 0, 4, kBindPressed | 1);
  AttachIme();
  struct Case {
    bool open;
    int held;  // an input code down in the current array, or -1
    bool fires;
  };
  const Case cases[] = {
      {false, -1, true},
      {true, -1, false},
      {true, kCodeMouseLeft, true},
      {true, kCodeMouseLeft + 1, true},
      {true, kCodeMouseLeft + 2, true},
      {true, kCodeMouseLeft + 3, true},
      {true, kCodeMouseLeft + 4, true},
      {true, kCodeMouseLeft + 5, false},  // a sixth button is not one of the five
      {true, kKeyReturn, false},
      {true, kCodeWheelUp, false},
  };
  for (const Case& c : cases) {
    EditImeWishes().enabled = 1;
    EditImeWishes().open = c.open ? 1 : 0;
    SyncImeState();
    ASSERT_EQ(GetImeOpenStatus(), c.open ? 1 : 0);
    ResetKeyState();
    if (c.held >= 0) EditKeyStateArray().current[static_cast<size_t>(c.held)] = kKeyOn;
    Press(kDecide);
    UpdateControlWindows();
    EXPECT_EQ((State(0, 0) & kStateDecided) != 0, c.fires) << c.open << " held " << c.held;
  }
}

// ---------------------------------------------------------------- item actions

TEST_F(ControlWindows, ValueStepsStopAtTheirBoundAndStillApply) {
  RunScript("MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 3, 10, 0, 0, 0, 0\n");
  int32_t* item = Item(0, 0);
  struct Case {
    int32_t code, word, start, bound, want;
    uint32_t state;
  };
  const Case cases[] = {
      {18, 85, 9, 10, 10, kStateHitStepped}, {18, 85, 10, 10, 10, kStateHitStepped},
      {17, 85, 3, 2, 2, kStateHitStepped},   {17, 85, 2, 2, 2, kStateHitStepped},
      {34, 86, 0, 5, 1, kStateHitStepped},   {65, 88, 0, -3, -1, kStateHitStepped},
      {20, 80, 4, 5, 5, kStateValueStepped}, {20, 80, 5, 5, 5, kStateValueStepped},
      {19, 80, 0, 0, 0, kStateValueStepped}, {51, 82, 8, 0, 7, kStateValueStepped},
      {68, 83, 0, 1, 1, kStateValueStepped}, {36, 81, INT32_MAX, INT32_MAX, INT32_MAX, kStateValueStepped},
  };
  for (const Case& c : cases) {
    item[c.word] = c.start;
    item[kItemState] = 0;
    const int32_t args[] = {c.bound};
    int consumed = 0;
    EXPECT_EQ(ControlItemAction(0, 0, c.code, args, &consumed), 1) << c.code;
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(item[c.word], c.want) << c.code << " from " << c.start;
    EXPECT_EQ(static_cast<uint32_t>(item[kItemState]), c.state) << c.code;
  }
}

TEST_F(ControlWindows, RegisterActionsAndUnknownCodes) {
  struct Case {
    int32_t code, start, second, want, applies, consumed;
  };
  const Case cases[] = {
      {241, 5, 3, 4, 1, 2},   {241, 3, 3, 3, 1, 2}, {242, 5, 8, 6, 1, 2}, {242, 8, 8, 8, 1, 2},
      {243, 5, -9, -9, 1, 2}, {15, 5, 0, 5, 1, 1},  {3, 5, 0, 5, 0, 1},   {254, 5, 0, 5, 0, 1},
  };
  for (const Case& c : cases) {
    SetRegister(400, c.start);
    const int32_t args[] = {400, c.second};
    int consumed = 0;
    EXPECT_EQ(ControlItemAction(0, 0, c.code, args, &consumed), c.applies) << c.code;
    EXPECT_EQ(consumed, c.consumed) << c.code;
    EXPECT_EQ(Reg(400), c.want) << c.code;
  }
  // Registers past 4999, windows and items past 63 do nothing.
  const int32_t far[] = {5000, 1};
  int consumed = 0;
  EXPECT_EQ(ControlItemAction(0, 0, 243, far, &consumed), 0);
  EXPECT_EQ(ControlItemAction(64, 0, 1, far, &consumed), 0);
  EXPECT_EQ(ControlItemAction(0, 64, 1, far, &consumed), 0);
}

TEST_F(ControlWindows, DecideAndCancelSetTheirStateAndMenuCtrlRunsActions) {
  RunScript(
      "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 0x30003, 10, 0, 0, 0, 0\n"
      "MenuCtrl 100, 0, 4352, 0, 1\nMenuCtrl 101, 0, 4352, 0, 2\nMenuCtrl 102, 0, 4352, 0, 99\n"
      "MenuCtrl 103, 0, 4352, 0, 243, 310, 4\n");
  EXPECT_EQ(Reg(100), 1);
  EXPECT_EQ(Reg(101), 1);
  EXPECT_EQ(Reg(102), 0);
  EXPECT_EQ(Reg(310), 4);
  EXPECT_EQ(State(0, 0) & 3, kStateDecided | kStateCancelled);
}

// ---------------------------------------------------------------- navigation

class Navigation : public ControlWindows {
 protected:
  void SetUp() override {
    ControlWindows::SetUp();
    // Items 0 to 2 in a row (group 0, x 1 to 3), item 3 in group 1 at x 0.
    const int xs[] = {100, 200, 300, 400};
    std::string script = "MenuCtrl -1, 0, 0, 1, 0x1000003, 0, 0, 0, 0, 0\n";
    for (int i = 0; i < 4; ++i) {
      Button(10 + i, 5 + i, xs[i], 100);
      script +=
          "MenuCtrl -1, 0, 4096, " + std::to_string(i) + ", 2, 0x1000003, " + std::to_string(10 + i) + ", 0, 0, 0, 0\n";
      const int group = i == 3 ? 1 : 0, x = i == 3 ? 0 : i + 1;
      script += "MenuCtrl -1, 0, 4113, " + std::to_string(i) + ", 76, 4, " + std::to_string(group) + ", " +
                std::to_string(x) + ", 0, 0\n";
    }
    RunScript(script);
    SetCursorPosValue({0, 0});
  }
  static CursorPosition After(int from, int32_t directions) {
    SetCursorPosValue({0, 0});
    const int32_t args[] = {directions};
    int consumed = 0;
    EXPECT_EQ(ControlItemAction(0, from, 255, args, &consumed), 1);
    return GetCursorPos();
  }
};

TEST_F(Navigation, RightFromTheRightmostFindsNothingUnlessItWraps) {
  struct Case {
    int from;
    int32_t directions;
    CursorPosition want;
  };
  const Case cases[] = {
      {2, 0x01, {0, 0}},        // right from the rightmost: nothing
      {2, 0x21, {120, 110}},    // with wrap: the leftmost of its group, not item 3
      {0, 0x01, {220, 110}},    // right: the nearest
      {1, 0x11, {120, 110}},    // reversed: left
      {0, 0x11, {0, 0}},        // left from the leftmost
      {0, 0x31, {320, 110}},    // left with wrap: the rightmost
      {0, 0x08, {420, 110}},    // kind 8: the next group
      {3, 0x08, {0, 0}},        // no group after the last
      {3, 0x28, {120, 110}},    // wrapped: the first item of group 0
      {2, 0x2101, {120, 110}},  // the second direction tried when the first finds nothing
  };
  for (const Case& c : cases) {
    const CursorPosition p = After(c.from, c.directions);
    EXPECT_EQ(p.x, c.want.x) << c.from << " " << std::hex << c.directions;
    EXPECT_EQ(p.y, c.want.y) << c.from << " " << std::hex << c.directions;
  }
}

TEST_F(Navigation, ItemsThatCannotBeLitAreNoCandidates) {
  Item(0, 0)[kItemFlags] = 0x1000023;  // disabled
  Item(0, 1)[kItemKind] = 99;
  const CursorPosition p = After(2, 0x21);
  EXPECT_EQ(p.x, 0);
  Item(0, 1)[kItemKind] = 2;
  EXPECT_EQ(After(2, 0x21).x, 220);
}

// Eight items with words 76 to 79 (g, x, y, z) chosen so that every key kind
// picks another item; item i's object sits at (20 + 90 i, 300).
class NavigationKeys : public ControlWindows {
 protected:
  struct Values {
    int32_t g, x, y, z;
  };
  static constexpr Values kValues[] = {
      {1, 2, 2, 2}, {1, 3, 1, 0}, {1, 1, 3, 5}, {1, 2, 4, 3}, {2, 0, 0, 0}, {0, 9, 9, 9}, {2, 5, 1, 1}, {1, 3, 2, 2},
  };
  static constexpr int kItems = static_cast<int>(std::size(kValues));
  void SetUp() override {
    ControlWindows::SetUp();
    std::string script = "MenuCtrl -1, 0, 0, 1, 0x1000003, 0, 0, 0, 0, 0\n";
    for (int i = 0; i < kItems; ++i) {
      Button(10 + i, 5 + i, 20 + 90 * i, 300);
      const Values& v = kValues[i];
      script +=
          "MenuCtrl -1, 0, 4096, " + std::to_string(i) + ", 2, 0x1000003, " + std::to_string(10 + i) + ", 0, 0, 0, 0\n";
      script += "MenuCtrl -1, 0, 4113, " + std::to_string(i) + ", 76, 4, " + std::to_string(v.g) + ", " +
                std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "\n";
    }
    RunScript(script);
  }
  // The item the mouse went to, -1 for none.
  static int After(int from, int32_t directions) {
    SetCursorPosValue({0, 0});
    const int32_t args[] = {directions};
    int consumed = 0;
    EXPECT_EQ(ControlItemAction(0, from, 255, args, &consumed), 1);
    const CursorPosition p = GetCursorPos();
    if (p.x == 0 && p.y == 0) return -1;
    EXPECT_EQ(p.y, 310);
    EXPECT_EQ((p.x - 40) % 90, 0) << p.x;
    return (p.x - 40) / 90;
  }
};

TEST_F(NavigationKeys, EachKeyKindOrdersTheCandidatesByItsOwnKey) {
  // Keys worked out by hand from the table above:
  //   kind 1 x, 2 y, 3 z, 4 x * 65536 + y, 5 y * 65536 + x, 6 g * 65536 + x,
  //   7 g * 65536 + y, 0 and 8 g * 2^24 + z * 65536 + y * 256 + x;
  //   kinds 1 to 5 within the group, 8 in other groups only, by the
  //   smallest key of each group.
  struct Case {
    int from;
    int32_t directions;
    int want;
  };
  const Case cases[] = {
      {0, 0x01, 1},   // x 2 -> 3 (items 1 and 7 tie: the earlier)
      {0, 0x11, 2},   // x reversed: -2 -> -1
      {1, 0x01, -1},  // x 3 is the largest of group 1; item 6 (x 5) is in group 2
      {1, 0x21, 2},   // wrapped: the smallest x of the group
      {0, 0x02, 2},   // y 2 -> 3; item 7 (y 2) is not above
      {0, 0x12, 1},   // y reversed: -2 -> -1
      {3, 0x02, -1},  // y 4 is the largest of group 1
      {0, 0x03, 3},   // z 2 -> 3
      {0, 0x13, 1},   // z reversed: -2 -> 0
      {0, 0x04, 3},   // 2:2 -> 2:4 before 3:1 and 3:2
      {0, 0x05, 7},   // 2:2 -> 2:3 (y, then x)
      {1, 0x06, 4},   // 1:3 -> 2:0, the next group
      {0, 0x06, 1},   // 1:2 -> 1:3
      {3, 0x07, 4},   // 1:4 -> 2:0
      {0, 0x07, 2},   // 1:2 -> 1:3
      {0, 0x08, 4},   // group 1 -> group 2, its smallest key (item 4, not 6)
      {0, 0x28, 4},   // with wrap group 0, behind, still comes after group 2
      {4, 0x08, -1},  // no group after group 2
      {4, 0x28, 5},   // wrapped: group 0 before group 1
      {5, 0x38, 6},   // reversed and wrapped: each group by its largest raw key
      {0, 0x20, 7},   // kind 0: the same key over every group, its own too
      {0, 0x10, 1},   // kind 0 reversed: the next smaller key
  };
  for (const Case& c : cases)
    EXPECT_EQ(After(c.from, c.directions), c.want) << "from " << c.from << " " << std::hex << c.directions;
}

TEST_F(NavigationKeys, KeysComeFromTheLinkedRecord) {
  // Item 2 takes its values from item 6 (group 2, x 5): in group 2 nothing
  // lies to its right; item 4 (x 0) lies to its left, item 6 (x 5) beside it.
  Item(0, 2)[kItemLink] = 6;
  SetBits(Item(0, 2)[kItemFlags], kItemLinksRecord);
  EXPECT_EQ(After(2, 0x01), -1);
  EXPECT_EQ(After(2, 0x21), 4);
  EXPECT_EQ(After(2, 0x11), 4);
  // A candidate's key is its linked record's too: item 7 as item 5 (group 0).
  Item(0, 7)[kItemLink] = 5;
  SetBits(Item(0, 7)[kItemFlags], kItemLinksRecord);
  EXPECT_EQ(After(0, 0x20), 3) << "kind 0: item 7 now has group 0's key";
}

// ---------------------------------------------------------------- cells and hiding

class Cells : public ControlWindows {
 protected:
  void SetUp() override {
    ControlWindows::SetUp();
    Button(10, 5, 100, 100);
    // Cells of a sheet: four frames of 10 x 10 in a row.
    ASSERT_EQ(CreateSurfaceSlot(6, 40, 10, 0), 1);
    FillSurface(6, nullptr, kColour);
    SurfaceCell cells[] = {
        {0, 0, 10, 10, 0, 0}, {10, 0, 10, 10, 1, 1}, {20, 0, 10, 10, 2, 2}, {30, 0, 10, 10, 3, 3}, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(SetSurfaceCells(6, cells, 1), 1);
    RunScript(
        "MenuCtrl -1, 0, 0, 1, 0x1000003, 20, 0, 0, 0, 0\n"
        "MenuCtrl -1, 0, 4096, 0, 2, 0x1000003, 10, 0, 0, 0, 0\n"
        "MenuCtrl -1, 0, 4112, 0, 110, 6, 0\n"
        // Lit, not under the mouse (row 2): cells 0 and 1 two ticks each.
        "MenuCtrl -1, 0, 4113, 0, 175, 8, 0, 0, 2, 0, 1, 0, 2, -2\n"
        // Lit and under the mouse (row 3): cell 3, still.
        "MenuCtrl -1, 0, 4113, 0, 207, 4, 3, 0, 0, 0\n");
    AllocObject(20)->words[kVisible] = 1;
    SetCursorPosValue({0, 0});
  }
  static int32_t ShownCell() { return GetObject(10)->words[kSrcRectX] / 10; }
};

TEST_F(Cells, TheRowFollowsTheLitLevelAndTheMouseAndTheStepCounts) {
  const int32_t want[] = {0, 0, 1, 1, 0, 0, 1};
  for (size_t t = 0; t < std::size(want); ++t) {
    UpdateControlWindows();
    EXPECT_EQ(ShownCell(), want[t]) << t + 1;
    EXPECT_EQ((State(0, 0) & kStateLitMask) >> 24, 1u);
  }
  const ObjectRecord& o = Object(10);
  EXPECT_EQ(o[kSourceSurface], 6);
  EXPECT_EQ(o[kOriginX], 1);
  SetCursorPosValue({102, 102});
  UpdateControlWindows();
  EXPECT_EQ(ShownCell(), 3);
  EXPECT_EQ(Object(10)[kVisible], 1);
}

TEST_F(Cells, LitLevelsComeFromTheFlags) {
  struct Case {
    uint32_t flags;
    uint32_t level;
  };
  const Case cases[] = {{0x1000003, 1}, {0x3000003, 2}, {0x5000003, 3}, {0x3, 0}, {0x11000003, 0}};
  for (const Case& c : cases) {
    Item(0, 0)[kItemFlags] = static_cast<int32_t>(c.flags);
    UpdateControlWindows();
    EXPECT_EQ((State(0, 0) & kStateLitMask) >> 24, c.level) << std::hex << c.flags;
  }
}

TEST_F(Cells, AStepOutsideTheTableStartsTheSequenceAgain) {
  Item(0, 0)[kItemCellStep] = 1000;
  UpdateControlWindows();
  EXPECT_EQ(ShownCell(), 0);
  EXPECT_EQ(Item(0, 0)[kItemCellStep], 0);
  Item(0, 0)[kItemCellStep] = -5;
  UpdateControlWindows();
  EXPECT_EQ(Item(0, 0)[kItemCellStep], 0);
}

TEST_F(Cells, ATimerSetPastItsDurationIsDueAtOnce) {
  Item(0, 0)[kItemCellTimer] = INT32_MAX;
  UpdateControlWindows();
  EXPECT_EQ(Item(0, 0)[kItemCellStep], 1);
  EXPECT_EQ(Item(0, 0)[kItemCellTimer], 0);
}

TEST_F(Cells, CodesBelowZeroShowWithoutACell) {
  UpdateControlWindows();
  ObjectRecord& o = *GetObject(10);
  o[kSrcRectX] = 33;
  o[kSourceSurface] = 5;
  // -101 and -103 show only; -102 takes the item's surface.
  const int32_t codes[] = {-101, -103, -102};
  for (int32_t code : codes) {
    Item(0, 0)[kItemCells + 16 * 4] = code;
    Item(0, 0)[kItemCells + 16 * 4 + 2] = 0;
    Item(0, 0)[kItemCellStep] = 0;
    UpdateControlWindows();
    EXPECT_EQ(o[kSrcRectX], 33) << code;
    EXPECT_EQ(o[kVisible], 1) << code;
    EXPECT_EQ(o[kSourceSurface], code == -102 ? 6 : 5) << code;
  }
}

TEST_F(Cells, WithoutTheWindowsCellBitOrWithANegativeSurfaceTheObjectIsHidden) {
  UpdateControlWindows();
  EXPECT_EQ(Object(10)[kVisible], 1);
  ClearBits(Win(0)[kWinFlags], kCtlShowsCells);
  Object(10)[kChanged] = 0;
  UpdateControlWindows();
  EXPECT_EQ(Object(10)[kVisible], 0);
  EXPECT_EQ(Object(10)[kChanged], 1);
  SetBits(Win(0)[kWinFlags], kCtlShowsCells);
  Item(0, 0)[kItemSurface] = -1;
  UpdateControlWindows();
  EXPECT_EQ(Object(10)[kVisible], 0);
}

TEST_F(Cells, HidingPushesVisibilityAndShowingPopsIt) {
  UpdateControlWindows();
  SetBits(Win(0)[kWinFlags], kWinHideRequest);
  UpdateControlWindows();
  const ObjectRecord& panel = Object(20);
  EXPECT_EQ(panel[kVisible], -1);
  EXPECT_EQ(panel[kVisibilityStack], 1);
  EXPECT_EQ(panel[kVisibilityStack + 1], 1);
  EXPECT_NE(Win(0)[kWinState] & static_cast<int32_t>(kStateHidden), 0);
  EXPECT_NE(State(0, 0) & kStateHidden, 0u);
  EXPECT_EQ(Object(10)[kVisible], 0) << "hidden items are made invisible by the cell step";
  // A script's change while hidden is what the show brings back.
  Object(20)[kVisible] = 0;
  UpdateControlWindows();
  EXPECT_EQ(Object(20)[kVisible], -1);
  EXPECT_EQ(Object(20)[kVisibilityStack + 1], 0);
  SetBits(Win(0)[kWinFlags], kWinShowRequest);
  UpdateControlWindows();
  EXPECT_EQ(Object(20)[kVisible], 0);
  EXPECT_EQ(Object(20)[kVisibilityStack], 0);
  EXPECT_EQ(State(0, 0) & kStateHidden, 0u);
  EXPECT_EQ(Object(10)[kVisible], 1);
}

// ---------------------------------------------------------------- interface sounds

class ControlWindowSounds : public ControlWindows {
 protected:
  void SetUp() override {
    ControlWindows::SetUp();
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&window_, kPrimary44100Stereo16));
    ResetPcmChannels();
    const std::vector<int16_t> samples(44100 * 2, 100);
    const struct {
      const char* name;
      int channel;
    } sounds[] = {{"SEcmove", 31}, {"SEok", 30}, {"SEcancel", 29}};
    for (const auto& s : sounds) {
      ASSERT_TRUE(runner().dir.Write(std::string("Sound/") + s.name + ".wav", PcmWav(2, 44100, 16, Pcm16(samples))));
      ASSERT_EQ(LoadPcm(s.name, s.channel), kFormatWave);
    }
    Button(10, 5, 100, 100);
    RunScript("MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\nMenuCtrl -1, 0, 4096, 0, 2, 0x70003, 10, 0, 0, 0, 0\n");
    SetBinding(0, 0, 4, 0x1000000 | 1);
    SetBinding(0, 0, 5, 0x1000000 | 2);
  }
  void TearDown() override {
    ResetPcmChannels();
    ResetSoundLayer();
    ControlWindows::TearDown();
  }
  static bool Playing(int channel) {
    uint32_t flags = 0;
    DSLgetStatus(channel, &flags);
    return (flags & kSoundPlaying) != 0;
  }
  static void StopAll() {
    for (int c : {29, 30, 31}) DSLstop(c);
  }
  int window_ = 1;
};

TEST_F(ControlWindowSounds, TheMoveSoundPlaysWhenTheItemComesUnderTheMouse) {
  const struct {
    int x;
    bool plays;
  } ticks[] = {{300, false}, {110, true}, {115, false}, {300, false}, {112, true}};
  for (const auto& t : ticks) {
    StopAll();
    SetCursorPosValue({t.x, 105});
    UpdateControlWindows();
    EXPECT_EQ(Playing(31), t.plays) << t.x;
  }
  Item(0, 0)[kItemFlags] = 0x30003;
  SetCursorPosValue({300, 105});
  UpdateControlWindows();
  StopAll();
  SetCursorPosValue({110, 105});
  UpdateControlWindows();
  EXPECT_FALSE(Playing(31)) << "only with flags 0x40000";
}

// An item that borrows another's looks was shown lit while its lender was
// under the mouse: moving from the lender onto it plays no second move
// sound, whichever of the two has the lower number.
TEST_F(ControlWindowSounds, MovingFromALenderOntoItsBorrowerPlaysNoSecondSound) {
  const struct { int lender, borrower; } numberings[] = {{0, 1}, {1, 0}};
  for (const auto& n : numberings) {
    SCOPED_TRACE(testing::Message() << "lender " << n.lender << ", borrower " << n.borrower);
    ResetControlWindows();
    Button(10, 5, 100, 100);
    Button(11, 6, 200, 100);
    RunScript(
        "MenuCtrl -1, 0, 0, 1, 3, 0, 0, 0, 0, 0\n"
        "MenuCtrl -1, 0, 4096, " +
        std::to_string(n.lender) +
        ", 2, 0x40003, 10, 0, 0, 0, 0\n"
        "MenuCtrl -1, 0, 4096, " +
        std::to_string(n.borrower) + ", 2, 0x40040003, 11, 0, 0, 0, 0\n");
    Item(0, n.borrower)[kItemLink] = n.lender;
    SetCursorPosValue({300, 105});
    UpdateControlWindows();
    StopAll();
    SetCursorPosValue({110, 105});
    UpdateControlWindows();
    EXPECT_TRUE(Playing(31)) << "the lender came under the mouse";
    StopAll();
    SetCursorPosValue({210, 105});
    UpdateControlWindows();
    EXPECT_NE(State(0, n.borrower) & 0x10000000u, 0u);
    EXPECT_FALSE(Playing(31)) << "the borrower already looked lit";
    StopAll();
    SetCursorPosValue({300, 105});
    UpdateControlWindows();
    SetCursorPosValue({210, 105});
    UpdateControlWindows();
    EXPECT_TRUE(Playing(31)) << "from nowhere onto the borrower";
  }
}

TEST_F(ControlWindowSounds, DecideAndCancelPlayTheirSoundsWhenTheFlagsAsk) {
  const struct {
    uint32_t flags, buttons;
    bool ok, cancel;
  } cases[] = {
      {0x70003, kDecide, true, false},
      {0x70003, kCancel, false, true},
      {0x40003, kDecide | kCancel, false, false},
  };
  for (const auto& c : cases) {
    Item(0, 0)[kItemFlags] = static_cast<int32_t>(c.flags);
    StopAll();
    Press(c.buttons);
    UpdateControlWindows();
    EXPECT_EQ(Playing(30), c.ok) << std::hex << c.flags << " " << c.buttons;
    EXPECT_EQ(Playing(29), c.cancel) << std::hex << c.flags << " " << c.buttons;
  }
}

}  // namespace
}  // namespace emaki::test
