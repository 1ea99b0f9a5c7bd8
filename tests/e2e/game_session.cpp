/*
 * Plays a game by starting the program in-process and turning its message loop against a manual
 * clock. Start must succeed before anything can run; Run then does the stepping, and RunUntil,
 * PressKey and ClickMouse all advance through it. The engine's state is global, so it is reset
 * both before start-up and on destruction, which keeps one session from leaking into the next.
 */
#include "game_session.h"

#include <filesystem>

#include "../shell/shell_fixture.h"
#include "../text/ipa_fonts.h"
#include "../text/text_test_util.h"
#include "display/surface/surface_table.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "shell/message_loop.h"
#include "text/message_window.h"

namespace emaki::test {

namespace {

void ResetGameState() {
  ResetEverything();
  ResetMessageWindows();
  ResetTextModule();
}

}  // namespace

GameSession::GameSession(const std::string& gameDir) {
  std::filesystem::copy(gameDir, dir_.path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

GameSession::~GameSession() {
  // After a failed start or a loop that ended by itself, the window is not destroyed from here.
  if (started_ && !ended_ && Shell().mainWindow) DestroyMainWindow();
  UnmountAllPacks();
  ReleaseSingleInstance();
  ResetGameState();
  platform::UseRealClock();
}

int GameSession::Start() {
  UseIpaFontsOnly();
  // Set ahead of StartGame so that start-up already sees the fixed time.
  platform::UseManualClock(1000, platform::CalendarTime{2026, 12, 2, 15, 9, 0, 0, 0});
  ResetGameState();
  StartOptions options;
  options.programDirectory = dir_.path();
  options.lockPath = dir_ / "instance.lock";
  const int status = StartGame(options);
  started_ = status == 0;
  // Makes Run return false at once after a failed start.
  if (!started_) ended_ = true;
  return status;
}

bool GameSession::Run(int32_t ms) {
  if (ended_) return false;
  const uint32_t until = platform::NowMs() + static_cast<uint32_t>(ms);
  // The signed difference survives the clock's wrap: until 5 and now 0xFFFFFFFB still leave 10 ms.
  while (static_cast<int32_t>(until - platform::NowMs()) > 0) {
    // A turn either steps a frame or sleeps, which moves the manual clock.
    const uint32_t before = platform::NowMs();
    if (!RunLoopTurn()) {
      ended_ = true;
      exitStatus_ = CommonExit(LoopEndStatus()) & 0xFF;
      return false;
    }
    // A turn that left the clock alone would otherwise keep this loop from ending.
    if (platform::NowMs() == before) platform::AdvanceManualClock(1);
  }
  return true;
}

bool GameSession::RunUntil(const std::function<bool()>& done, int maxTicks) {
  // The condition is tested before each tick, so one that already holds costs no game time.
  for (int tick = 0; tick < maxTicks; ++tick) {
    if (done()) return true;
    if (!RunTicks(1)) return done();
  }
  return done();
}

void GameSession::PressKey(int code) {
  platform::InputEvent down;
  down.kind = platform::InputEventKind::kKeyDown;
  down.code = code;
  platform::PushInputEvent(down);
  RunTicks(3);
  platform::InputEvent up = down;
  up.kind = platform::InputEventKind::kKeyUp;
  platform::PushInputEvent(up);
  RunTicks(1);
}

void GameSession::ClickMouse(int x, int y) {
  platform::InputEvent event;
  event.kind = platform::InputEventKind::kMouseMotion;
  event.x = x;
  event.y = y;
  platform::PushInputEvent(event);
  event.kind = platform::InputEventKind::kMouseButtonDown;
  event.code = 0;
  platform::PushInputEvent(event);
  RunTicks(3);
  // The reused event still carries the position and button 0.
  event.kind = platform::InputEventKind::kMouseButtonUp;
  platform::PushInputEvent(event);
  RunTicks(1);
}

uint32_t GameSession::ShownPixel(int x, int y) const { return platform::ShownScreen()[y * platform::kScreenWidth + x]; }

uint32_t GameSession::SurfacePixel(int surface, int x, int y) const {
  // A missing surface or outside point reads as 0, just like a transparent black pixel.
  const SurfaceRecord* s = SurfaceSlot(surface);
  if (!s || !s->pixels || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0;
  return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
}

}  // namespace emaki::test
