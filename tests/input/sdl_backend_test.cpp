// Real SDL events through the SDL backend, on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "input_fixture.h"
#include "platform/display_window.h"
#include "platform/keyboard_codes.h"
#include "platform/quit_signal.h"

namespace emaki::testing {
namespace {

// SDL scan codes are USB HID usages; key codes are the PC set-1 scan codes.
struct KeyCase {
  int scancode;
  int code;
  const char* key;
};
constexpr KeyCase kKeys[] = {
    {41, 1, "Esc"},
    {40, 28, "Return"},
    {44, 57, "Space"},
    {82, 200, "Up"},
    {80, 203, "Left"},
    {79, 205, "Right"},
    {81, 208, "Down"},
    {88, 156, "keypad Enter"},
    {4, 30, "A"},
    {22, 31, "S"},
    {7, 32, "D"},
    {26, 17, "W"},
    {20, 16, "Q"},
    {8, 18, "E"},
    {29, 44, "Z"},
    {27, 45, "X"},
    {6, 46, "C"},
    {30, 2, "1"},
    {39, 11, "0"},
    {42, 14, "Backspace"},
    {43, 15, "Tab"},
    {58, 59, "F1"},
    {69, 88, "F12"},
    {225, 42, "left Shift"},
    {229, 54, "right Shift"},
    {224, 29, "left Ctrl"},
    {228, 157, "right Ctrl"},
    {226, 56, "left Alt"},
    {230, 184, "right Alt"},
    {74, 199, "Home"},
    {77, 207, "End"},
    {73, 210, "Insert"},
    {76, 211, "Delete"},
    {75, 201, "Page Up"},
    {78, 209, "Page Down"},
    {98, 82, "keypad 0"},
    {92, 75, "keypad 4"},
    {94, 77, "keypad 6"},
    {96, 72, "keypad 8"},
    {90, 80, "keypad 2"},
    {84, 181, "keypad /"},
    {85, 55, "keypad *"},
    {86, 74, "keypad -"},
    {87, 78, "keypad +"},
    {135, 115, "ro"},
    {137, 125, "yen"},
    {138, 121, "henkan"},
    {139, 123, "muhenkan"},
    {136, 112, "katakana/hiragana"},
    {0, 0, "unknown"},
    {511, 0, "past the table"},
};

TEST(KeyboardCodes, SdlScancodesMapByPosition) {
  for (const KeyCase& k : kKeys) EXPECT_EQ(platform::KeyCodeFromSdlScancode(k.scancode), k.code) << k.key;
  EXPECT_EQ(platform::KeyCodeFromSdlScancode(-1), 0);
  EXPECT_EQ(platform::KeyCodeFromSdlScancode(512), 0);
}

class SdlBackend : public InputTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ResetAll();
    platform::InitPlatform(platform::BackendKind::kSdl);
    ASSERT_EQ(InitInputDevices(), 1);
    AttachIme();
    ASSERT_TRUE(platform::PushSdlMouseMotion(400, 300));
    Tick();
  }
  void TearDown() override {
    ResetAll();
    platform::ShutdownPlatform();
  }
};

TEST_F(SdlBackend, KeyEventsArriveWithTheirKeyCodes) {
  for (const KeyCase& k : kKeys) {
    if (k.code == 0) continue;
    ASSERT_TRUE(platform::PushSdlKeyEvent(k.scancode, true));
    Tick();
    EXPECT_TRUE(Pressed(k.code)) << k.key;
    EXPECT_TRUE(Current(k.code)) << k.key;
    ASSERT_TRUE(platform::PushSdlKeyEvent(k.scancode, false));
    Tick();
    EXPECT_TRUE(Released(k.code)) << k.key;
  }
}

// NumLock comes with each key event: the keypad's digits type with it on.
TEST_F(SdlBackend, KeyEventsCarryNumLock) {
  for (const bool numLock : {true, false}) {
    ASSERT_TRUE(platform::PushSdlKeyEvent(92, true, false, numLock));  // keypad 4
    Tick();
    EXPECT_TRUE(Pressed(75));
    EXPECT_EQ(NumLockOn(), numLock);
    ASSERT_TRUE(platform::PushSdlKeyEvent(92, false, false, numLock));
    Tick();
  }
}

TEST_F(SdlBackend, TypematicRepeatsAreNotPresses) {
  platform::PushSdlKeyEvent(40, true);
  Tick();
  platform::PushSdlKeyEvent(40, true, true);
  Tick();
  EXPECT_FALSE(Pressed(28));
  EXPECT_TRUE(Current(28));
}

TEST_F(SdlBackend, PressAndReleaseInOneTickBothCount) {
  platform::PushSdlKeyEvent(40, true);
  platform::PushSdlKeyEvent(40, false);
  Tick();
  EXPECT_TRUE(Pressed(28));
  EXPECT_TRUE(Released(28));
  EXPECT_FALSE(Current(28));
  EXPECT_EQ(Words().pressed & Bit(4), Bit(4));
}

TEST_F(SdlBackend, MouseButtonsWheelAndPosition) {
  struct Case {
    int sdlButton, code;
  };
  for (Case c : {Case{1, 272}, Case{3, 273}, Case{2, 274}, Case{4, 275}, Case{5, 276}}) {
    platform::PushSdlMouseButton(c.sdlButton, true, 123, 456);
    Tick();
    EXPECT_TRUE(Current(c.code)) << c.sdlButton;
    platform::PushSdlMouseButton(c.sdlButton, false, 123, 456);
    Tick();
    EXPECT_TRUE(Released(c.code)) << c.sdlButton;
  }
  EXPECT_EQ(GetCursorPos().x, 123);
  EXPECT_EQ(GetCursorPos().y, 456);
  platform::PushSdlMouseWheel(0, 1);
  platform::PushSdlMouseWheel(0, 1);
  Tick();
  EXPECT_TRUE(Pressed(262));
  platform::PushSdlMouseWheel(0, 1, true);  // natural scrolling reports the other way round
  Tick();
  EXPECT_TRUE(Pressed(263));
  EXPECT_FALSE(Current(262));
}

TEST_F(SdlBackend, OtherEventsGoToTheWindowHook) {
  static int seen = 0;
  seen = 0;
  platform::SetWindowEventHook(
      [](const platform::WindowEvent& e) { seen += e.kind == platform::WindowEventKind::kQuitRequest ? 1 : 100; });
  platform::PushSdlKeyEvent(40, true);
  platform::PushSdlQuit();
  platform::PumpPlatformEvents();
  EXPECT_EQ(seen, 1);  // the quit, not the key
  UpdateInput();
  EXPECT_TRUE(Pressed(28));
  platform::SetWindowEventHook(nullptr);
}

// What reaches the window hook: closes of the game window and quit requests.
struct EndRequests {
  int closes = 0;
  int quits = 0;
};
EndRequests g_ends;
void CountEnds(const platform::WindowEvent& e) {
  if (e.kind == platform::WindowEventKind::kCloseRequest) ++g_ends.closes;
  if (e.kind == platform::WindowEventKind::kQuitRequest) ++g_ends.quits;
}

// SDL answers one press of the last window's close box with two events, the
// window's close and then a quit of its own; the pair is one request. A
// later press is a request again, and so are a quit alone (the session's
// end) and SIGTERM.
TEST_F(SdlBackend, OneCloseBoxPressIsOneCloseRequest) {
  platform::WindowSettings settings;
  settings.visible = false;
  if (!platform::CreateGameWindow(settings)) GTEST_SKIP() << "no SDL video";
  g_ends = {};
  platform::SetWindowEventHook(CountEnds);
  struct Step {
    const char* what;
    bool close;
    bool quit;
    bool signal;
    int requests;  // closes and quits seen so far
  };
  constexpr Step kSteps[] = {
      {"the close box", true, true, false, 1},
      {"the close box again", true, true, false, 2},
      {"a quit alone", false, true, false, 3},
      {"SIGTERM", false, false, true, 4},
  };
  platform::InstallQuitSignals();
  for (const Step& step : kSteps) {
    if (step.close) {
      ASSERT_TRUE(platform::PushSdlWindowClose());
    }
    if (step.quit) {
      ASSERT_TRUE(platform::PushSdlQuit());
    }
    if (step.signal) {
      ASSERT_EQ(std::raise(SIGTERM), 0);
    }
    EXPECT_TRUE(platform::QuitAsked()) << step.what;
    platform::PumpPlatformEvents();
    EXPECT_EQ(g_ends.closes + g_ends.quits, step.requests) << step.what;
    EXPECT_FALSE(platform::QuitAsked()) << step.what;
  }
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  platform::SetWindowEventHook(nullptr);
  platform::DestroyGameWindow();
}

TEST_F(SdlBackend, TextInputRunsOnlyInTheGamesInputMode) {
  EXPECT_FALSE(platform::IsTextInputActive());
  platform::PushSdlTextInput("a");  // typed while text input is off: not for the game
  platform::PumpPlatformEvents();
  SyncImeState();
  EXPECT_TRUE(GetImeComposition().result.empty());
  EditImeWishes() = {1, 1, 1};
  SyncImeState();
  EXPECT_TRUE(platform::IsTextInputActive());
  ASSERT_TRUE(platform::PushSdlTextEditing("かな漢字", 2, 2));
  platform::PumpPlatformEvents();
  SyncImeState();
  EXPECT_EQ(GetImeComposition().classText[kClassTargetNotConverted], "\x8A\xBF\x8E\x9A");
  ASSERT_TRUE(platform::PushSdlTextInput("日本"));
  platform::PumpPlatformEvents();
  SyncImeState();
  EXPECT_EQ(GetImeComposition().result, "\x93\xFA\x96\x7B");
  EXPECT_EQ(GetImeComposition().classMask, kImeResultArrived);
  EXPECT_TRUE(ImeInputPending());
  EditImeWishes().inputMode = 0;
  SyncImeState();
  EXPECT_FALSE(platform::IsTextInputActive());
}

// The input method is told the field's place in window pixels: in a window
// they are the client's; in full screen on the dummy driver's 1024 x 768
// desktop the picture is scaled by 1024 / 800 = 768 / 600, so the client
// rectangle (232, 346) to (256, 370) lands at (296, 442) to (327, 473).
// A mode switch is taken by the next frame's look.
TEST_F(SdlBackend, TheTextInputRectangleIsToldInWindowPixels) {
  // Shown: SDL fits a hidden window to the desktop only once it is shown.
  if (!platform::CreateGameWindow({}) || !platform::OpenScreen()) GTEST_SKIP() << "no SDL video";
  EditImeWishes() = {1, 1, 1};
  SyncImeState();
  ASSERT_TRUE(platform::IsTextInputActive());
  const auto told = [] {
    const platform::TextInputRect r = platform::GetTextInputWindowRect();
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  };
  SetImeInputRect(232, 346, 24, 24);
  EXPECT_EQ(told(), "232,346 24x24");
  if (!platform::SetGameWindowFullScreen(true) || !platform::OpenScreen()) GTEST_SKIP() << "no full screen";
  SyncImeState();
  int width = 0, height = 0;
  platform::WindowPointToClient(1023, 767, &width, &height);
  if (width != 799 || height != 599) GTEST_SKIP() << "the dummy desktop is not 1024 x 768";
  EXPECT_EQ(told(), "296,442 31x31");
  SetImeInputRect(0, 0, 24, 24);
  EXPECT_EQ(told(), "0,0 30x30");
  platform::SetGameWindowFullScreen(false);
  platform::OpenScreen();
  SyncImeState();
  EXPECT_EQ(told(), "0,0 24x24") << "back in a window";
  EditImeWishes() = {0, 0, 0};
  SyncImeState();
  platform::DestroyGameWindow();
}

TEST_F(SdlBackend, VirtualJoystickIsSeenAndRead) {
  int id = platform::AttachVirtualJoystick(4, 16, 1);
  ASSERT_GE(id, 0);
  Tick();  // the device arrives and is opened
  ASSERT_TRUE(platform::SetVirtualJoystickAxis(id, 0, -32768));
  ASSERT_TRUE(platform::SetVirtualJoystickButton(id, 0, true));
  Tick();
  EXPECT_TRUE(Current(288));
  EXPECT_TRUE(Pressed(288));
  EXPECT_TRUE(Current(304));
  EXPECT_TRUE(Pressed(304));
  EXPECT_EQ(Words().held & (Bit(0) | Bit(4)), Bit(0) | Bit(4));
  ASSERT_TRUE(platform::SetVirtualJoystickAxis(id, 0, 0));
  ASSERT_TRUE(platform::SetVirtualJoystickAxis(id, 1, 32767));
  ASSERT_TRUE(platform::SetVirtualJoystickHat(id, 0, platform::kHatLeft));
  Tick();
  EXPECT_TRUE(Current(291));
  EXPECT_TRUE(Current(288));  // the hat
  ASSERT_TRUE(platform::DetachVirtualJoystick(id));
  Tick();
  for (int code = 288; code <= 351; ++code) EXPECT_FALSE(Current(code)) << code;
}

}  // namespace
}  // namespace emaki::testing
