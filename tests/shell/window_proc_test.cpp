#include "shell/window_proc.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "display/surface/surface_table.h"
#include "input/input_codes.h"
#include "platform/sound_device.h"
#include "script/object_table.h"
#include "shell/frame_step.h"
#include "shell/message_loop.h"
#include "shell/mode_switch.h"
#include "shell_fixture.h"
#include "text/message_window.h"

namespace emaki {
namespace {

using test::ShellTest;

void HandlePosted() {
  WindowEvent e;
  while (TakeWindowMessage(&e)) GameWindowProc(e);
}

uint32_t PixelAt(int slot, int x, int y) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  const uint8_t* row = LockSurfaceSlot(slot, 1) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
  const uint32_t value = reinterpret_cast<const uint32_t*>(row)[x];
  LockSurfaceSlot(slot, 0);
  return value;
}

TEST_F(ShellTest, MovingTheWindowStoresItsPosition) {
  ASSERT_EQ(Start(), 0);
  struct Case {
    int x, y;
  };
  const Case cases[] = {{120, 80}, {0, 0}, {-30, 5}};
  for (const Case& c : cases) {
    GameWindowProc({WindowMessage::kMove, 0, c.x, c.y});
    EXPECT_EQ(GetGlobalValue(11), c.x + 0x10000);
    EXPECT_EQ(GetGlobalValue(12), c.y + 0x10000);
  }
  // Not while the frame loop is stopped.
  Shell().appRunning = 0;
  GameWindowProc({WindowMessage::kMove, 0, 300, 200});
  EXPECT_EQ(GetGlobalValue(11), -30 + 0x10000);
}

TEST_F(ShellTest, FirstStartCentresAndStoresThePosition) {
  platform::SetNullScreenModes({{1920, 1080, 60, 32}, {800, 600, 60, 32}});
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(GetGlobalValue(11), (1920 - 800) / 2 + 0x10000);
  EXPECT_EQ(GetGlobalValue(12), (1080 - 600) / 2 + 0x10000);
}

// The desktop is the mode it runs in now, not the largest the screen has.
TEST_F(ShellTest, FirstStartCentresOnTheDesktopAsItIsNow) {
  platform::SetNullScreenModes({{2560, 1440, 60, 32}, {1920, 1080, 60, 32}, {800, 600, 60, 32}});
  platform::SetNullDesktopMode({1280, 720, 60, 32});
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(Shell().desktopWidth, 1280);
  EXPECT_EQ(Shell().desktopHeight, 720);
  EXPECT_EQ(GetGlobalValue(11), (1280 - 800) / 2 + 0x10000);
  EXPECT_EQ(GetGlobalValue(12), (720 - 600) / 2 + 0x10000);
}

TEST_F(ShellTest, RememberedPositionIsKeptOnTheDesktop) {
  struct Case {
    int left, top;  // stored
    int wantLeft, wantTop;
  };
  const Case cases[] = {
      {100, 50, 100, 50},      {-500, -20, 0, 0},  // off the left and top
      {1700, 1100, 1120, 480},                     // past the right and bottom
      {-399, 10, -399, 10},                        // half the width still on the desktop
      {-400, 10, 0, 10},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    platform::SetNullScreenModes({{1920, 1080, 60, 32}, {800, 600, 60, 32}});
    StoreWindowPos(c.left, c.top);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(GetGlobalValue(11) - 0x10000, c.wantLeft) << c.left;
    EXPECT_EQ(GetGlobalValue(12) - 0x10000, c.wantTop) << c.top;
  }
}

TEST_F(ShellTest, AltF4AsksToQuitAndTheNextTickCloses) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  test::PushKeyDown(0x38);
  test::PushKeyDown(0x3E);
  EXPECT_EQ(StepFrame(1), 0);
  EXPECT_EQ(GetRegister(10), 1);
  EXPECT_TRUE(Shell().mainWindow);
  EXPECT_EQ(StepFrame(1), 1);
  EXPECT_FALSE(Shell().mainWindow);
}

// Without a quit menu the close box ends the game, and a second close does
// nothing more.
TEST_F(ShellTest, CloseBoxWithoutAQuitMenuEndsTheGame) {
  ASSERT_EQ(Start(), 0);
  GameWindowProc({WindowMessage::kSysCommand, kScClose});
  EXPECT_TRUE(PopupRequestQueue().empty());
  EXPECT_EQ(GetRegister(10), 1);
  GameWindowProc({WindowMessage::kSysCommand, kScClose});
  EXPECT_TRUE(PopupRequestQueue().empty());
  EXPECT_EQ(StepFrame(1), 1);
  EXPECT_FALSE(Shell().mainWindow);
}

// With one, the close box opens it; a second close while it is open queues
// the exit before another open, and the next tick ends the game.
TEST_F(ShellTest, CloseBoxAsksTheQuitMenuAndASecondCloseExits) {
  ASSERT_EQ(Start(), 0);
  std::array<int32_t, kPopupBlockWords> block{};
  block[0] = static_cast<int32_t>(kPopupHandled);
  PopupQueueOp(kPopupSetBlock, 1, 0, block.data());
  block = {};
  block[2] = 900;  // the frame's object
  PopupQueueOp(kPopupSetBlock, 1, 1, block.data());

  GameWindowProc({WindowMessage::kSysCommand, kScClose});
  EXPECT_EQ(std::vector<int32_t>(PopupRequestQueue().begin(), PopupRequestQueue().end()), std::vector<int32_t>{0x101});
  EXPECT_EQ(GetRegister(10), 0);
  EXPECT_EQ(StepFrame(1), 0);
  ASSERT_NE(PopupMenuView(1)->at(0) & kPopupOpenBit, 0);
  EXPECT_NE(GetObject(900), nullptr);

  GameWindowProc({WindowMessage::kSysCommand, kScClose});
  EXPECT_EQ(std::vector<int32_t>(PopupRequestQueue().begin(), PopupRequestQueue().end()),
            (std::vector<int32_t>{0x1F1, 0x101}));
  EXPECT_EQ(StepFrame(1), 0);
  EXPECT_EQ(GetRegister(10), 1);
  EXPECT_EQ(StepFrame(1), 1);
  EXPECT_FALSE(Shell().mainWindow);
}

// The close box asks by the quit menu as its queued requests leave it:
// after a queued cancel (its close) it only opens the menu again; after an
// open queued by an earlier close it exits.
TEST_F(ShellTest, CloseBoxAsksByTheQuitMenuTheQueueLeaves) {
  struct Case {
    const char* what;
    bool open;
    int32_t queued;  // a request of menu 1 already queued; -1 none
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"closed", false, -1, {0x101}},
      {"open", true, -1, {0x1F1, 0x101}},
      {"open, its cancel queued", true, 0x100, {0x100, 0x101}},
      {"closed, its open queued", false, 0x101, {0x101, 0x1F1, 0x101}},
  };
  ASSERT_EQ(Start(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PopupQueueOp(kPopupClearAll, 0, 0, nullptr);
    std::array<int32_t, kPopupBlockWords> block{};
    block[0] = static_cast<int32_t>(kPopupHandled | (c.open ? kPopupOpenBit : 0));
    PopupQueueOp(kPopupSetBlock, 1, 0, block.data());
    if (c.queued >= 0) PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &c.queued);
    GameWindowProc({WindowMessage::kSysCommand, kScClose});
    EXPECT_EQ(std::vector<int32_t>(PopupRequestQueue().begin(), PopupRequestQueue().end()), c.after);
    EXPECT_EQ(GetRegister(10), 0);
  }
}

// An exit for menu 1 while menus 1 and 3 are open, through the frame step:
// the tick that carries it out closes menu 3 and then menu 1, each giving
// back what it kept, and the next tick ends the game.
TEST_F(ShellTest, AnExitForMenuOneClosesTheMenusAboveThenItselfAndTheNextTickEnds) {
  struct Case {
    int32_t op;
    int exitVoiceSet;  // word 480 of menu 15 only for the exit with a voice
  };
  const Case cases[] = {{kPopupOpExitWithVoice, 12}, {kPopupOpExit, 0}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ASSERT_EQ(Start(), 0);
    StepFrame(1);  // past the catch-up ticks of the first activation
    // Menus 1 and 3: a frame and one item each, objects 900 + 10 * menu on.
    for (int menu : {1, 3}) {
      std::array<int32_t, kPopupBlockWords> block{};
      block[0] = static_cast<int32_t>(kPopupHandled);
      block[1] = 1;
      PopupQueueOp(kPopupSetBlock, menu, 0, block.data());
      block = {};
      block[2] = 900 + 10 * menu;  // word 34, the frame's object
      PopupQueueOp(kPopupSetBlock, menu, 1, block.data());
      block = {};
      block[2] = 901 + 10 * menu;  // word 66, item 0's object
      PopupQueueOp(kPopupSetBlock, menu, 2, block.data());
    }
    std::array<int32_t, kPopupBlockWords> voiceBlock{};
    voiceBlock[0] = 12;  // word 480 = block 15, word 0
    PopupQueueOp(kPopupSetBlock, 15, 15, voiceBlock.data());

    const int32_t hideBefore = HideList().cursorHideWord;
    const int32_t forcedBefore = CursorForcedFlag();
    const int32_t overlayBefore = OverlayOffFlag();
    // Each open adds 0x808000 and forces the cursor and the overlays off;
    // only closing 3 before 1 gives all of it back.
    ASSERT_NE(hideBefore & 0x808000, 0x808000);
    ASSERT_EQ(forcedBefore, 0);
    ASSERT_EQ(overlayBefore, 0);
    for (int32_t word : {0x101, 0x301}) PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &word);
    EXPECT_EQ(StepFrame(1), 0);
    for (int menu : {1, 3}) {
      ASSERT_NE(PopupMenuView(menu)->at(0) & kPopupOpenBit, 0) << menu;
      ASSERT_NE(GetObject(900 + 10 * menu), nullptr) << menu;
      ASSERT_NE(GetObject(901 + 10 * menu), nullptr) << menu;
    }
    EXPECT_EQ(HideList().cursorHideWord, hideBefore | 0x808000);
    EXPECT_EQ(CursorForcedFlag(), 1);
    EXPECT_EQ(OverlayOffFlag(), 1);
    EXPECT_EQ(PopupMenuView(3)->at(30), hideBefore | 0x808000) << "menu 3 kept menu 1's hide word";

    const int32_t exitRequest = PopupRequest(1, c.op);
    PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &exitRequest);
    EXPECT_EQ(StepFrame(1), 0) << c.op;
    EXPECT_EQ(GetRegister(10), 1) << c.op;
    EXPECT_EQ(ExitVoiceSet(), c.exitVoiceSet) << c.op;
    EXPECT_TRUE(PopupRequestQueue().empty()) << c.op;
    for (int menu : {1, 3}) {
      EXPECT_EQ(PopupMenuView(menu)->at(0) & kPopupOpenBit, 0) << c.op << " menu " << menu;
      EXPECT_EQ(GetObject(900 + 10 * menu), nullptr) << c.op << " menu " << menu;
      EXPECT_EQ(GetObject(901 + 10 * menu), nullptr) << c.op << " menu " << menu;
    }
    EXPECT_EQ(HideList().cursorHideWord, hideBefore) << c.op;
    EXPECT_EQ(CursorForcedFlag(), forcedBefore) << c.op;
    EXPECT_EQ(OverlayOffFlag(), overlayBefore) << c.op;
    EXPECT_TRUE(Shell().mainWindow) << c.op;

    EXPECT_EQ(StepFrame(1), 1) << c.op;
    EXPECT_FALSE(Shell().mainWindow) << c.op;
  }
}

// A second of 8-bit mono silence.
std::vector<uint8_t> SilentWave() {
  const uint32_t rate = 8000, size = rate;
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    w.push_back(static_cast<uint8_t>(v));
    w.push_back(static_cast<uint8_t>(v >> 8));
  };
  u32(36 + size);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  u32(size);
  w.insert(w.end(), size, uint8_t{0x80});
  return w;
}

// The shutdown waits for the exit voice on channel 7 only when it started:
// a set without voices leaves a looping sound there, which would never end.
TEST_F(ShellTest, AnExitVoiceThatDidNotStartIsNotWaitedFor) {
  ASSERT_TRUE(dir.Write("Sound/loop.wav", SilentWave()));
  ASSERT_EQ(Start(), 0);
  ASSERT_NE(PlayPcm("loop", 7, 0, -1, 100, 100), 0);
  ASSERT_EQ(IsSystemVoicePlaying(7), 1);
  ExitVoiceSet() = 12;
  DestroyMainWindow();
  EXPECT_FALSE(Shell().mainWindow);
}

// The exit voice that the popup exit chose plays at shutdown, which waits
// for it to end: by then the mixer has played all of it.
TEST_F(ShellTest, TheExitVoicePlaysAndTheShutdownWaitsForIt) {
  ASSERT_TRUE(dir.Write("Sound/bye.wav", SilentWave()));
  ASSERT_EQ(Start(), 0);
  AddSystemVoice(12, 3, 1, kSystemVoicePickable, "bye");
  SetGlobalValue(kValueExitVoiceEntry, 3);
  ExitVoiceSet() = 12;
  // One second of voice is 44100 frames of the mixer, pulled in 10 ms steps.
  constexpr int kVoiceFrames = 44100;
  std::atomic<bool> shutDown{false};
  std::atomic<int> mixed{0};
  std::thread mixer([&] {
    std::vector<int16_t> out(441 * 2);
    while (!shutDown) {
      platform::MixSoundFrames(out);
      mixed += 441;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  DestroyMainWindow();
  const int mixedAtReturn = mixed;
  shutDown = true;
  mixer.join();
  EXPECT_EQ(SystemVoiceAt(12, 0)->lastPlayed, 3);
  EXPECT_GE(mixedAtReturn, kVoiceFrames);
}

TEST_F(ShellTest, SizingAndSystemKeysAreSwallowed) {
  ASSERT_EQ(Start(), 0);
  const int32_t commands[] = {kScSize, kScMaximize};
  for (int32_t c : commands) EXPECT_EQ(GameWindowProc({WindowMessage::kSysCommand, c}), 1);
  EXPECT_EQ(GameWindowProc({WindowMessage::kSysCommand, kScScreenSave}), 0);
  EXPECT_EQ(GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyAlt}), 1);
  EXPECT_EQ(GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyF10}), 1);
  EXPECT_EQ(GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyOther}), 0);
  EXPECT_EQ(GetRegister(10), 0);
}

TEST_F(ShellTest, CloseMessageRunsTheCloseSequenceOnce) {
  ASSERT_EQ(Start(), 0);
  GameWindowProc({WindowMessage::kClose});
  EXPECT_EQ(Shell().appRunning, 0);
  EXPECT_EQ(Shell().appClosing, 1);
  EXPECT_EQ(Shell().closeSequencePending, 0);
  EXPECT_EQ(Shell().quitPosted, 1);
  EXPECT_FALSE(platform::GameWindowVisible());
  EXPECT_FALSE(HandleOneMessage());
  // A later close is ignored; a destroy only posts the quit again.
  Shell().quitPosted = 0;
  GameWindowProc({WindowMessage::kClose});
  EXPECT_EQ(Shell().quitPosted, 0);
  GameWindowProc({WindowMessage::kDestroy});
  EXPECT_EQ(Shell().quitPosted, 1);
}

TEST_F(ShellTest, AltEnterTwiceRestoresPositionAndPixels) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  GameWindowProc({WindowMessage::kMove, 0, 140, 90});
  CreateSurfaceSlot(5, 32, 16, 0);
  FillSurface(5, nullptr, 0xFF102030u);
  FillSurface(1001, nullptr, 0xFF405060u);
  const Rect dot{3, 4, 4, 5};
  FillSurface(5, &dot, 0xFFABCDEFu);

  GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyReturn});
  EXPECT_EQ(Shell().fullScreenFlag, 1);
  EXPECT_EQ(Shell().modeSwitching, 1);
  EXPECT_TRUE(platform::GameWindowFullScreen());
  HandlePosted();
  EXPECT_EQ(Shell().modeSwitching, 0);
  EXPECT_EQ(TestGlobalFlag(21), 1);
  EXPECT_EQ(GetRegister(31), 1);
  EXPECT_EQ(FrameStep().catchUpRequest, 1);
  EXPECT_TRUE(platform::GameWindowVisible());

  GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyReturn});
  EXPECT_EQ(Shell().fullScreenFlag, 0);
  HandlePosted();
  EXPECT_FALSE(platform::GameWindowFullScreen());
  EXPECT_EQ(TestGlobalFlag(21), 0);
  EXPECT_EQ(GetGlobalValue(11), 140 + 0x10000);
  EXPECT_EQ(GetGlobalValue(12), 90 + 0x10000);
  EXPECT_EQ(PixelAt(5, 0, 0), 0xFF102030u);
  EXPECT_EQ(PixelAt(5, 3, 4), 0xFFABCDEFu);
  EXPECT_EQ(PixelAt(1001, 799, 599), 0xFF405060u);
  EXPECT_EQ(Shell().appRunning, 1);
}

TEST_F(ShellTest, AltEnterSeenInTheKeysSwitchesAndStartsTheQuietPeriod) {
  ASSERT_EQ(Start(), 0);
  StepFrame(1);
  test::PushKeyDown(0xB8);
  test::PushKeyDown(kKeyReturn);
  const int32_t before = GetRegister(20);
  StepFrame(1);
  EXPECT_EQ(Shell().fullScreenFlag, 1);
  EXPECT_EQ(GetRegister(20) - before, 63);
  EXPECT_EQ(GetButtonMasks().words.pressed, 0u);
}

TEST_F(ShellTest, DeactivationLeavesFullScreen) {
  SetGlobalFlag(21);
  ASSERT_EQ(Start(), 0);
  GameWindowProc({WindowMessage::kActivateApp, 0});
  EXPECT_EQ(Shell().appActive, 0);
  EXPECT_EQ(Shell().fullScreenFlag, 0);
  HandlePosted();
  EXPECT_EQ(TestGlobalFlag(21), 0);
}

TEST_F(ShellTest, SecondSwitchWhileSwitchingIsIgnored) {
  ASSERT_EQ(Start(), 0);
  SwitchToFullScreen();
  EXPECT_EQ(Shell().modeSwitching, 1);
  EXPECT_EQ(SwitchToWindowed(), 1);
  EXPECT_EQ(Shell().fullScreenFlag, 1);
  EXPECT_EQ(PostedMessageCount(), 1);
  HandlePosted();
}

TEST_F(ShellTest, PaintPresentsWhileRunning) {
  ASSERT_EQ(Start(), 0);
  const uint64_t before = platform::ShownScreenPresentCount();
  GameWindowProc({WindowMessage::kPaint});
  EXPECT_EQ(platform::ShownScreenPresentCount(), before + 1);
  Shell().appRunning = 0;
  GameWindowProc({WindowMessage::kPaint});
  EXPECT_EQ(platform::ShownScreenPresentCount(), before + 1);
}

// Alt+Enter switches in the tick that reads the chord, while the Alt let
// go with it waits for the next sampling; the switch opens the input
// devices anew. That release, and any other queued, still comes: Alt and
// the mouse button are not held for good after the switch.
TEST_F(ShellTest, ReleasesQueuedBeforeTheDevicesOpenAnewStillCome) {
  InitInputDevices();
  auto push = [](platform::InputEventKind kind, int code) {
    platform::InputEvent event;
    event.kind = kind;
    event.code = code;
    platform::PushInputEvent(event);
  };
  constexpr int kAlt = 0x38;
  constexpr int kMouseLeft = 0;
  push(platform::InputEventKind::kKeyDown, kAlt);
  push(platform::InputEventKind::kMouseButtonDown, kMouseLeft);
  RotateKeyState();
  SampleInputDevices();
  ASSERT_TRUE(GetKeyStateArray().current[kAlt]);
  ASSERT_TRUE(GetKeyStateArray().current[kCodeMouseLeft]);
  push(platform::InputEventKind::kKeyUp, kAlt);
  push(platform::InputEventKind::kMouseButtonUp, kMouseLeft);
  // A press queued meanwhile belongs to the devices as they were.
  push(platform::InputEventKind::kKeyDown, 0x2C);
  platform::SetNullHeldMouseButtons(1);  // the mouse, asked at once, still holds it
  ReinitInputDevices();
  platform::SetNullHeldMouseButtons(0);
  RotateKeyState();
  SampleInputDevices();
  EXPECT_FALSE(GetKeyStateArray().current[kAlt]);
  EXPECT_TRUE(GetKeyStateArray().released[kAlt]);
  EXPECT_FALSE(GetKeyStateArray().current[kCodeMouseLeft]);
  EXPECT_FALSE(GetKeyStateArray().pressed[0x2C]);
  ReleaseInputDevices();
}

TEST_F(ShellTest, QuitComesAfterQueuedMessages) {
  ASSERT_EQ(Start(), 0);
  PostWindowMessage({WindowMessage::kPaint});
  PostQuitMessage();
  EXPECT_TRUE(HandleOneMessage());
  EXPECT_FALSE(HandleOneMessage());
}

}  // namespace
}  // namespace emaki
