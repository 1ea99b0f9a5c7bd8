// Keys as a real keyboard under X sends them, through the SDL backend on
// SDL's dummy video driver: a quick Alt+F4 whose Alt goes up in the same
// tick as F4 goes down, and a keypad digit whose character the system typed
// while SDL's own NumLock state says off.
#include <gtest/gtest.h>

#include <cstdlib>

#include "input_fixture.h"

namespace emaki::testing {
namespace {

constexpr int kScanAlt = 226;
constexpr int kScanF4 = 61;
constexpr int kScanA = 4;
constexpr int kScanKeypad4 = 92;
constexpr int kKeyAlt = 0x38;
constexpr int kKeyF4 = 0x3E;
constexpr int kKeyA = 0x1E;

class SdlKeys : public InputTest {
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

// Alt goes up before F4, all in one tick: that tick sees F4 pressed with
// Alt still down, the next one Alt let go; the keys after it keep their order.
TEST_F(SdlKeys, AnAltLetGoWithItsChordWaitsForTheNextTick) {
  const struct {
    const char* what;
    bool altUpFirst;
  } cases[] = {{"Alt up before F4 up", true}, {"F4 up before Alt up", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::PushSdlKeyEvent(kScanAlt, true, false, false, true));
    ASSERT_TRUE(platform::PushSdlKeyEvent(kScanF4, true, false, false, true));
    if (c.altUpFirst) {
      ASSERT_TRUE(platform::PushSdlKeyEvent(kScanAlt, false));
    }
    ASSERT_TRUE(platform::PushSdlKeyEvent(kScanF4, false));
    if (!c.altUpFirst) {
      ASSERT_TRUE(platform::PushSdlKeyEvent(kScanAlt, false));
    }
    ASSERT_TRUE(platform::PushSdlKeyEvent(kScanA, true));
    Tick();
    EXPECT_TRUE(Pressed(kKeyF4));
    EXPECT_TRUE(Pressed(kKeyAlt));
    EXPECT_TRUE(Current(kKeyAlt)) << "the chord is seen whole";
    EXPECT_FALSE(Pressed(kKeyA)) << "A came after Alt went up";
    Tick();
    EXPECT_TRUE(Released(kKeyAlt));
    EXPECT_FALSE(Current(kKeyAlt));
    EXPECT_TRUE(Pressed(kKeyA));
    ASSERT_TRUE(platform::PushSdlKeyEvent(kScanA, false));
    Ticks(2);
  }
  // Alt alone, pressed and let go in one tick, waits for nothing.
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanAlt, true, false, false, true));
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanAlt, false));
  Tick();
  EXPECT_TRUE(Pressed(kKeyAlt));
  EXPECT_TRUE(Released(kKeyAlt));
}

// SDL toggles its NumLock at each press of the key, the system's lock goes
// off only when it is let go: a keypad 4 that typed "4" was pressed with
// NumLock, whatever the event's modifiers say; one that typed nothing keeps them.
TEST_F(SdlKeys, AKeypadDigitThatTypedCountsAsNumLockOn) {
  platform::StartTextInput();
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanKeypad4, true, false, false));
  ASSERT_TRUE(platform::PushSdlTextInput("4"));
  Tick();
  EXPECT_TRUE(NumLockOn());
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanKeypad4, false, false, false));
  Tick();
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanKeypad4, true, false, false));
  Tick();
  EXPECT_FALSE(NumLockOn()) << "nothing typed";
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanKeypad4, false, false, false));
  // A letter's text does not make a NumLock of a keypad key pressed before it.
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanKeypad4, true, false, false));
  ASSERT_TRUE(platform::PushSdlKeyEvent(kScanA, true));
  ASSERT_TRUE(platform::PushSdlTextInput("a"));
  Tick();
  EXPECT_FALSE(NumLockOn());
  platform::StopTextInput();
}

}  // namespace
}  // namespace emaki::testing
