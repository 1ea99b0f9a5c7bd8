#include "shell/window_proc.h"

#include <deque>

#include "display/display.h"
#include "display/surface/surface_history.h"
#include "files/game_settings.h"
#include "input/buttons.h"
#include "input/key_state.h"
#include "movie/movie_slots.h"
#include "platform/display_window.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "services/global_save.h"
#include "shell/frame_step.h"
#include "shell/mode_switch.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "ui/popup_menus.h"

namespace emaki {

namespace {

struct WindowState {
  std::deque<WindowEvent> posted;
  int left = 0;  // client position on the desktop
  int top = 0;
  bool screenSaverHooks = false;
  // A close asked the game's quit menu, which has not been answered yet.
  bool closeQuestion = false;
};

WindowState g_window;

// Remembered positions carry 0x10000 so that 0 can mean "none stored".
constexpr int32_t kPositionBias = 0x10000;
// Register 31: the display mode was switched.
constexpr int kRegisterScreenSwitched = 31;
constexpr int kPopupQuitMenu = 1;

// Key codes of the keys the window itself reacts to.
constexpr int kKeyLeftAlt = 0x38;
constexpr int kKeyRightAlt = 0xB8;
constexpr int kKeyPadEnter = 0x9C;
constexpr int kKeyF4 = 0x3E;

void CentredPosition(int* left, int* top) {
  *left = (Shell().desktopWidth - platform::kScreenWidth) / 2;
  *top = (Shell().desktopHeight - platform::kScreenHeight) / 2;
}

// The remembered position, kept on the desktop. The desktop stands in for
// the work area, and the client area for the outer window (no frame sizes
// are known), so the border and caption terms are 0.
void RememberedPosition(int* left, int* top) {
  if (GetGlobalValue(kValueWindowLeft) == 0 || GetGlobalValue(kValueWindowTop) == 0) {
    CentredPosition(left, top);
    StoreWindowPos(*left, *top);
  }
  int l = GetGlobalValue(kValueWindowLeft) - kPositionBias;
  int t = GetGlobalValue(kValueWindowTop) - kPositionBias;
  const int oldL = l;
  const int oldT = t;
  const int workRight = Shell().desktopWidth;
  const int workBottom = Shell().desktopHeight;
  constexpr int kReferenceH = platform::kScreenWidth / 2;
  if (t <= 0) t = 0;
  if (t >= workBottom) t = workBottom - platform::kScreenHeight;
  if (l + kReferenceH <= 0) l = 0;
  if (l + kReferenceH >= workRight) l = workRight - platform::kScreenWidth;
  if (l != oldL || t != oldT) StoreWindowPos(l, t);
  *left = l;
  *top = t;
}

void AltEnter() {
  Shell().appRunning = 0;
  if (Shell().fullScreenFlag) {
    SwitchToWindowed();
  } else {
    SwitchToFullScreen();
  }
  ResetInputState(true, true, false, false);
  FrameStep().catchUpRequest = 1;
  Shell().appRunning = 1;
}

int SysKeyDown(int32_t key) {
  switch (key) {
    case kSysKeyReturn: AltEnter(); return 1;
    case kSysKeyAlt:
    case kSysKeyF10: return 1;
    case kSysKeyF4: SetRegister(kRegisterQuitRequest, 1); return 1;
    default: return 0;
  }
}

// Appended: n = 16 reaches past every queued request.
void QueuePopupRequest(int32_t word) { PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &word); }

// Whether the quit menu stands open once its queued requests are carried
// out: a cancel or an answer queued just before a close takes it away, an
// open queued by an earlier close brings it.
bool QuitMenuOpenAfterQueue() {
  const int32_t none = 0;
  bool open = (PopupQueueOp(kPopupGetWord, kPopupQuitMenu, 0, &none) & kPopupOpenBit) != 0;
  const int32_t count = PopupQueueOp(kPopupCountRequests, kPopupQuitMenu, 0, &none);
  for (int32_t n = 0; n < count; ++n) {
    const int32_t op = PopupQueueOp(kPopupGetRequest, kPopupQuitMenu, n, &none) & 0xFF;
    if (op == kPopupOpOpen) {
      open = true;
    } else if (op == kPopupOpClose || op >= kPopupOpCloseFromHere) {
      open = false;
    }
  }
  return open;
}

// The close box asks the game's own quit menu; a second close while it
// asks exits. What it asks by is the menu as the queue leaves it: a close
// just after a cancel asks again, a second close before the first one's
// menu opened exits.
int CloseBox() {
  if (GetRegister(kRegisterQuitRequest) == 1) return 1;
  if (MovieAnyActive()) MovieClose(-1);
  // A game without a quit menu would never close: its close box ends it.
  if (!PopupMenuDefined(kPopupQuitMenu)) {
    SetRegister(kRegisterQuitRequest, 1);
    return 1;
  }
  if (QuitMenuOpenAfterQueue()) QueuePopupRequest(PopupRequest(kPopupQuitMenu, kPopupOpExitWithVoice));
  QueuePopupRequest(PopupRequest(kPopupQuitMenu, kPopupOpOpen));
  g_window.closeQuestion = true;
  return 1;
}

bool QuitMenuOpenOrComing() {
  const int32_t none = 0;
  if (PopupQueueOp(kPopupGetWord, kPopupQuitMenu, 0, &none) & kPopupOpenBit) return true;
  return PopupQueueOp(kPopupCountRequests, kPopupQuitMenu, 0, &none) > 0;
}

int SysCommand(int32_t command) {
  switch (command) {
    case kScSize:
    case kScMaximize: return 1;
    case kScClose: return CloseBox();
    default: return 0;
  }
}

// byInput: the focus came with the click or key now being read. The
// catch-up that follows a return to the front clears the buttons for some
// ticks, which on a busy machine outlast a click's hold: that input would
// be lost, so the game counts as having been in front.
int ActivateApp(int32_t active, int32_t byInput) {
  Shell().appActive = active ? 1 : 0;
  if (active && byInput) FrameStep().wasActive = 1;
  if (Shell().fullScreenFlag && !DisplayRecreating() && !Shell().appClosing && !active && !MovieClosing()) {
    SwitchToWindowed();
  }
  return 0;
}

int ModeSwitchDone(int32_t enteredFullScreen) {
  if (!Shell().appClosing) platform::ShowGameWindow(true);
  PlaceMainWindow(0);
  LoadCursorFile(SavedCursorFile());
  WarpCursor(SavedCursorPos().x, SavedCursorPos().y);
  PostWindowMessage({WindowMessage::kPaint});
  if (!Shell().appClosing) {
    if (enteredFullScreen) {
      SetGlobalFlag(kFlagStartFullScreen);
    } else {
      ClearGlobalFlag(kFlagStartFullScreen);
    }
    SetRegister(kRegisterScreenSwitched, 1);
  }
  SurfaceHistoryOff() = 0;
  if (Shell().closeSequencePending) PresentRect(nullptr);
  Shell().modeSwitching = 0;
  return 0;
}

}  // namespace

bool CloseQuestionOpen() {
  // An exit already asked ends the game at the next tick, which a script
  // running without waiting must not hold off.
  if (GetRegister(kRegisterQuitRequest) == 1) return true;
  if (!g_window.closeQuestion) return false;
  if (QuitMenuOpenOrComing()) return true;
  g_window.closeQuestion = false;
  return false;
}

int GameWindowProc(const WindowEvent& e) {
  ShellState& s = Shell();
  switch (e.message) {
    case WindowMessage::kDestroy:
      if (s.closeSequencePending) CloseApplication();
      PostQuitMessage();
      return 1;
    case WindowMessage::kClose:
      if (s.closeSequencePending) {
        CloseApplication();
        PostQuitMessage();
      }
      return 1;
    case WindowMessage::kMove:
      g_window.left = e.x;
      g_window.top = e.y;
      if (s.appRunning && !s.fullScreenFlag) StoreWindowPos(e.x, e.y);
      return 0;
    case WindowMessage::kActivate: AcquireInputDevices(e.param != 0); return 0;
    case WindowMessage::kPaint:
      if (s.appRunning) PresentRect(nullptr);
      return 1;
    case WindowMessage::kActivateApp: return ActivateApp(e.param, e.x);
    case WindowMessage::kSetCursor: UpdateCursor(1); return 1;
    case WindowMessage::kSysKeyDown: return SysKeyDown(e.param);
    case WindowMessage::kSysCommand: return SysCommand(e.param);
    case WindowMessage::kInitMenu: return 1;  // the platform's window has no system menu to grey
    case WindowMessage::kModeSwitchDone: return ModeSwitchDone(e.param);
  }
  return 0;
}

void PostWindowMessage(const WindowEvent& event) { g_window.posted.push_back(event); }

bool TakeWindowMessage(WindowEvent* out) {
  if (g_window.posted.empty()) return false;
  *out = g_window.posted.front();
  g_window.posted.pop_front();
  return true;
}

int PostedMessageCount() { return static_cast<int>(g_window.posted.size()); }

void PostQuitMessage() { Shell().quitPosted = 1; }

int CreateGameWindow() {
  platform::WindowSettings settings;
  settings.captionSjis = kBuiltInTitle;
  settings.visible = false;
  settings.centred = false;
  RememberedPosition(&settings.x, &settings.y);
  if (!platform::CreateGameWindow(settings)) return 0;
  Shell().mainWindow = true;
  g_window.left = settings.x;
  g_window.top = settings.y;
  SetWindowStyleMode(Shell().fullScreenFlag);
  return 1;
}

void DestroyMainWindow() {
  if (!Shell().mainWindow) return;
  GameWindowProc({WindowMessage::kDestroy});
  platform::DestroyGameWindow();
  Shell().mainWindow = false;
}

// The platform window cannot be moved after creation; leaving full screen
// brings it back where it was, so placing only keeps the remembered values
// in order.
void PlaceMainWindow(int centre) {
  if (Shell().fullScreenFlag) return;
  int left = 0;
  int top = 0;
  if (centre) {
    CentredPosition(&left, &top);
    StoreWindowPos(left, top);
  } else {
    RememberedPosition(&left, &top);
  }
}

void StoreWindowPos(int left, int top) {
  SetGlobalValue(kValueWindowLeft, left + kPositionBias);
  SetGlobalValue(kValueWindowTop, top + kPositionBias);
}

// Frame and caption come and go with full screen on the platform window.
int SetWindowStyleMode(int fullScreen) { return fullScreen; }

// The platform already keeps the screen saver off while the window lives;
// only the switch is kept.
int SetScreenSaverHooks(int mask, int on) {
  if (!(mask & 1)) return 0;
  g_window.screenSaverHooks = on != 0;
  return 1;
}

bool ScreenSaverSuppressed() { return g_window.screenSaverHooks; }

void WindowPosition(int* left, int* top) {
  *left = g_window.left;
  *top = g_window.top;
}

void HandleSystemKeys() {
  const KeyStateArray& keys = GetKeyStateArray();
  const bool alt = keys.current[kKeyLeftAlt] || keys.current[kKeyRightAlt];
  if (!alt) return;
  if (keys.pressed[kKeyReturn] || keys.pressed[kKeyPadEnter]) {
    GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyReturn});
  } else if (keys.pressed[kKeyF4]) {
    GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyF4});
  }
}

void ResetWindowProc() { g_window = WindowState{}; }

}  // namespace emaki
