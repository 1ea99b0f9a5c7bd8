/*
 * Carries the running game across a change or loss of its display. Switch and RecreateDisplay
 * share one pattern: mark the switch, save movies, surfaces and cursor, reset the display, then
 * restore in turn. They end differently: Switch posts kModeSwitchDone and returns with
 * modeSwitching still set, while RecreateDisplay posts nothing and clears it itself.
 */
#include "shell/mode_switch.h"

#include "audio/stream_manager.h"
#include "display/display.h"
#include "display/surface/surface_history.h"
#include "input/key_state.h"
#include "movie/movie_slots.h"
#include "platform/display_window.h"
#include "platform/log.h"
#include "services/cursor.h"
#include "services/global_save.h"
#include "shell/frame_step.h"
#include "shell/shell_state.h"
#include "shell/window_proc.h"

namespace emaki {

namespace {

struct SavedCursor {
  std::string file;
  CursorPosition pos;
};

SavedCursor g_saved;

// While modeSwitching is set, both SwitchTo functions return without acting, so a second request
// cannot start inside the first. Surface history stays off until the caller turns it on again.
void BeginSwitch() {
  Shell().modeSwitching = 1;
  SurfaceHistoryOff() = 1;
}

// Loads the empty cursor name after saving, so the name and position must be read first.
void SaveCursor() {
  g_saved.file = CursorFileName();
  g_saved.pos = GetCursorPos();
  LoadCursorFile({});
}

void ResetDisplayWithFlags(uint32_t flags) {
  const DisplayModeRecord mode = CurrentDisplayMode();
  ResetDisplay(mode.width, mode.height, mode.bitsPerPixel, flags);
}

void RebindDevices() {
  ReinitInputDevices();
  RebindStreamHost();
  WarpCursor(g_saved.pos.x, g_saved.pos.y);
}

// Both directions, once the window position is kept.
void Switch(bool toFullScreen) {
  BeginSwitch();
  MoviePushState();
  SaveSurfaces();
  SaveCursor();
  platform::ShowGameWindow(false);
  // Only the full-screen bit changes; the other display flags pass through.
  const uint32_t flags = toFullScreen ? DisplayFlags() | kDisplayFullScreen : DisplayFlags() & ~kDisplayFullScreen;
  ResetDisplayWithFlags(flags);
  Shell().fullScreenFlag = toFullScreen ? 1 : 0;
  // Reads the flag set just above, so the order matters.
  SetWindowStyleMode(Shell().fullScreenFlag);
  MoviePopState();
  RebindDevices();
  // The surfaces are back: the game's own loads record their history again
  // from here, not from the completion message, which comes only after the
  // quiet period's ticks, whose loads would otherwise miss every snapshot.
  SurfaceHistoryOff() = 0;
  PostWindowMessage({WindowMessage::kModeSwitchDone, toFullScreen ? 1 : 0});
}

}  // namespace

int SwitchToWindowed() {
  if (!Shell().fullScreenFlag || Shell().modeSwitching) return 1;
  Switch(false);
  return 1;
}

// The window position is stored before Switch hides the window and changes its style. Returns 1
// whether or not a switch took place.
int SwitchToFullScreen() {
  if (Shell().fullScreenFlag || Shell().modeSwitching) return 1;
  int left = 0;
  int top = 0;
  WindowPosition(&left, &top);
  StoreWindowPos(left, top);
  Switch(true);
  return 1;
}

int RecreateDisplay() {
  BeginSwitch();
  MoviePushState();
  SaveSurfaces();
  // Copied before SaveCursor replaces the loaded cursor; it is loaded again once the display is
  // back.
  const std::string file = CursorFileName();
  SaveCursor();
  ResetDisplayWithFlags(DisplayFlags());
  PlaceMainWindow(0);
  MoviePopState();
  LoadCursorFile(file);
  WarpCursor(g_saved.pos.x, g_saved.pos.y);
  SurfaceHistoryOff() = 0;
  PresentRect(nullptr);
  Shell().modeSwitching = 0;
  return 1;
}

// Only sets the flag and runs no Switch, as no display is open yet to save or reset, so no
// completion message follows.
void StartFullScreenWhereWindowDoesNotFit() {
  if (Shell().fullScreenFlag) return;
  int width = 0;
  int height = 0;
  if (platform::ScreenHoldsGameWindow(&width, &height)) return;
  Shell().fullScreenFlag = 1;
  // The settings show the mode in force; the next start keeps the player's.
  SetStartFullScreenForced();
  platform::LogError(
      "the screen (%dx%d) cannot show the whole %dx%d window with its frame: the game starts in full "
      "screen, scaled to fit; Alt+Enter switches to a window",
      width, height, platform::kScreenWidth, platform::kScreenHeight);
}

const std::string& SavedCursorFile() { return g_saved.file; }

CursorPosition SavedCursorPos() { return g_saved.pos; }

// Forgets the saved cursor only; modeSwitching and the history switch are not touched here.
void ResetModeSwitch() { g_saved = SavedCursor{}; }

}  // namespace emaki
