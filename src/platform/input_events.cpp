#include "platform/input_events.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <iterator>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/keyboard_codes.h"
#include "platform/quit_signal.h"
#include "platform/system_cursor.h"

namespace emaki::platform {

namespace {

// The engine opens at most 16 joysticks and reads the first two.
constexpr int kMaxOpenJoysticks = 16;

struct InputEventState {
  std::deque<InputEvent> deviceEvents;
  std::deque<InputEvent> textEvents;
  WindowEventHook windowHook = nullptr;
  bool sdlOpen = false;
  bool nullTextInput = false;
  uint32_t nullHeldButtons = 0;
  TextInputRect textRect;  // client pixels, as the field gave it
  TextInputRect sentRect;  // window pixels, as the input method was told
  bool rectSent = false;
  std::array<SDL_Joystick*, kMaxOpenJoysticks> joysticks{};
  // SDL follows the close of its last window with a quit of its own: the
  // time of a close whose quit has not come yet, or none.
  bool closeAwaitsQuit = false;
  uint32_t closeTime = 0;
  // While the game asks whether to end after a close, an end counts as
  // asked: a script running without waiting lets the question be answered.
  bool (*closeQuestionOpen)() = nullptr;
  // Device events held for the next sampling (ChordKeptTogether), in order.
  std::deque<InputEvent> nextSampling;
  uint64_t devicePushed = 0;  // device events queued so far
  uint64_t deviceTaken = 0;   // and taken by the engine
  uint64_t altChord = 0;      // 1 + the number of the last key down with Alt, 0 none
  // The keypad key down of this pump whose typed character may follow.
  InputEvent* keypadDown = nullptr;
  // Buttons pressed on a full-screen band, whose release is refused too.
  uint32_t bandPresses = 0;
};

// SDL sends the quit for its last window's close straight after that close;
// a later press of the close box brings a close of its own.
constexpr uint32_t kCloseQuitPairMs = 1000;

InputEventState g_state;

// --- when SDL is pumped ---

// A pump reads the X connection, the joystick and hot-plug devices and the
// input method's bus, each a system call or more. A pump that finds nothing
// is left out: the window's events come by the X connection, which is
// looked at instead; the rest is pumped a few times a second, and at every
// turn while the player acts, a joystick is open or text is being typed.
constexpr uint32_t kQuietPumpMs = 100;
constexpr uint32_t kActivePumpMs = 1000;

struct PumpState {
  bool xTried = false;
  int (*connectionNumber)(Display*) = nullptr;
  int (*eventsQueued)(Display*, int) = nullptr;
  bool pumped = false;
  uint32_t lastPump = 0;
  uint32_t lastActivity = 0;
  int pumps = 0;
  uint64_t taken = 0;
};

PumpState g_pump;

Display* GameWindowXDisplay() {
  if (!g_pump.xTried) {
    g_pump.xTried = true;
    if (void* x = SDL_LoadObject("libX11.so.6")) {
      g_pump.connectionNumber = reinterpret_cast<int (*)(Display*)>(SDL_LoadFunction(x, "XConnectionNumber"));
      g_pump.eventsQueued = reinterpret_cast<int (*)(Display*, int)>(SDL_LoadFunction(x, "XEventsQueued"));
    }
  }
  if (!g_pump.connectionNumber || !g_pump.eventsQueued) return nullptr;
  SDL_Window* window = SDL_GetWindowFromID(GameWindowId());
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

bool AnyJoystickOpen() {
  return std::any_of(g_state.joysticks.begin(), g_state.joysticks.end(), [](SDL_Joystick* j) { return j != nullptr; });
}

// Whether a pump may find something.
bool PumpWanted(uint32_t now) {
  if (!g_pump.pumped || now - g_pump.lastPump >= kQuietPumpMs || now - g_pump.lastActivity < kActivePumpMs) {
    return true;
  }
  if (SDL_IsTextInputActive() || AnyJoystickOpen()) return true;
  Display* display = GameWindowXDisplay();
  if (display == nullptr) return true;
  constexpr int kQueuedAlready = 0;
  if (g_pump.eventsQueued(display, kQueuedAlready) > 0) return true;
  pollfd connection{g_pump.connectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, 0) > 0;
}

void PumpSdlWhenWanted() {
  const uint32_t now = SDL_GetTicks();
  if (!PumpWanted(now)) return;
  SDL_PumpEvents();
  ++g_pump.pumps;
  g_pump.pumped = true;
  g_pump.lastPump = now;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) g_pump.lastActivity = now;
}

bool UsingSdl() { return CurrentBackend() == BackendKind::kSdl && g_state.sdlOpen; }

int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// A device event from SDL, queued behind any kept for the next sampling.
void PushDeviceEvent(InputEvent event, bool nextSampling = false) {
  if (nextSampling || !g_state.nextSampling.empty()) {
    g_state.nextSampling.push_back(std::move(event));
  } else {
    PushInputEvent(std::move(event));
  }
}

void OpenJoystick(int deviceIndex) {
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || SDL_JoystickFromInstanceID(id) != nullptr) return;
  auto slot = std::find(g_state.joysticks.begin(), g_state.joysticks.end(), nullptr);
  if (slot == g_state.joysticks.end()) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (joystick == nullptr) return;
  *slot = joystick;
  InputEvent event;
  event.kind = InputEventKind::kJoyAdded;
  event.joystick = SDL_JoystickInstanceID(joystick);
  PushDeviceEvent(std::move(event));
}

void CloseJoystick(SDL_JoystickID id) {
  for (SDL_Joystick*& joystick : g_state.joysticks) {
    if (joystick == nullptr || SDL_JoystickInstanceID(joystick) != id) continue;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    InputEvent event;
    event.kind = InputEventKind::kJoyRemoved;
    event.joystick = id;
    PushDeviceEvent(std::move(event));
  }
}

bool IsOurJoystick(SDL_JoystickID id) {
  return std::any_of(g_state.joysticks.begin(), g_state.joysticks.end(),
                     [id](SDL_Joystick* j) { return j != nullptr && SDL_JoystickInstanceID(j) == id; });
}

void PushJoystickEvent(InputEventKind kind, SDL_JoystickID id, int code, int value) {
  if (!IsOurJoystick(id)) return;
  InputEvent event;
  event.kind = kind;
  event.joystick = id;
  event.code = code;
  event.value = value;
  PushDeviceEvent(std::move(event));
}

void PushEditing(const char* text, int start, int length) {
  InputEvent event;
  event.kind = InputEventKind::kTextEditing;
  event.text = text;
  event.x = start;
  event.y = length;
  PushInputEvent(std::move(event));
}

bool IsAltKey(SDL_Scancode scancode) { return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT; }

// The keypad's digits and point, which type with NumLock.
bool IsKeypadTypingKey(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// What a keypad key types with NumLock: a digit, or the point or comma of the layout.
bool IsKeypadCharacter(const char* text) {
  const char c = text[0];
  return c != '\0' && text[1] == '\0' && ((c >= '0' && c <= '9') || c == '.' || c == ',');
}

// The engine reads a chord such as Alt+F4 from the keys down at the end of
// a tick's sampling; a player lets Alt go quickly, often before F4, and
// both can fall into one tick. An Alt let go while the key it modified is
// still waiting to be sampled is kept, with everything after it, for the
// next sampling, so the chord is seen whole.
bool ChordKeptTogether(const SDL_KeyboardEvent& key) {
  if (key.type == SDL_KEYDOWN && !IsAltKey(key.keysym.scancode) && (key.keysym.mod & KMOD_ALT)) {
    g_state.altChord = g_state.devicePushed + g_state.nextSampling.size() + 1;
  }
  if (!g_state.nextSampling.empty()) return true;
  return key.type == SDL_KEYUP && IsAltKey(key.keysym.scancode) && g_state.altChord > g_state.deviceTaken;
}

// The pointer of the window's own events is in window pixels; the
// picture may be scaled into the window. Events pushed by the program
// (no window) already speak in client pixels. Full screen fills the
// screen, so a point there is on the picture or on a band beside it: a
// band gives the picture's nearest edge, as scripts read a point of the
// 800 x 600 screen there. False for a point on a band.
bool FromWindowPixels(uint32_t windowId, InputEvent* event) {
  if (windowId == 0 || windowId != GameWindowId()) return true;
  if (GameWindowFullScreen()) return WindowToClient(event->x, event->y, &event->x, &event->y);
  WindowPointToClient(event->x, event->y, &event->x, &event->y);
  return true;
}

// A click on a band is refused, and so is its release; a button pressed
// on the picture is let go wherever the pointer is.
bool ClickRefused(bool down, int button, bool onPicture) {
  const uint32_t bit = 1u << button;
  if (down) {
    g_state.bandPresses = onPicture ? g_state.bandPresses & ~bit : g_state.bandPresses | bit;
    return !onPicture;
  }
  const bool refused = (g_state.bandPresses & bit) != 0;
  g_state.bandPresses &= ~bit;
  return refused;
}

void DeliverFocusGained() {
  NoteWindowFocusGained();
  if (g_state.windowHook == nullptr) return;
  WindowEvent gained;
  gained.kind = WindowEventKind::kFocusGained;
  gained.x = 1;  // brought by the click or key being read, which must count
  g_state.windowHook(gained);
}

// A click on the window that has not the focus, where no window manager
// gives it one: the window takes the focus, and is active before the
// click is read, so the click counts. SDL's own report of the loss may
// still be on its way; it is outdated then. A click or a key on the window
// that has the focus makes it active again where a loss was the last word.
void TakeFocusOnClick(const SDL_MouseButtonEvent& button) {
  if (button.windowID == 0 || button.windowID != GameWindowId()) return;
  if (TakeFocusForClick()) DeliverFocusGained();
}

void TakeFocusOnKey(const SDL_KeyboardEvent& key) {
  if (key.windowID == 0 || key.windowID != GameWindowId()) return;
  if (FocusBackUnreported()) DeliverFocusGained();
}

// Returns false for an event that is not input.
bool TranslateInputEvent(const SDL_Event& e) {
  InputEvent event;
  InputEvent* const keypadDown = g_state.keypadDown;
  g_state.keypadDown = nullptr;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The engine sees key transitions only; SDL's typematic repeats are not presses.
      if (e.key.repeat != 0) return true;
      uint8_t code = KeyCodeFromSdlScancode(e.key.keysym.scancode);
      if (code == 0) return true;
      if (e.type == SDL_KEYDOWN) TakeFocusOnKey(e.key);
      event.kind = e.type == SDL_KEYDOWN ? InputEventKind::kKeyDown : InputEventKind::kKeyUp;
      event.code = code;
      event.value = (e.key.keysym.mod & KMOD_NUM) ? 1 : 0;
      const bool later = ChordKeptTogether(e.key);
      PushDeviceEvent(std::move(event), later);
      if (e.type == SDL_KEYDOWN && IsKeypadTypingKey(e.key.keysym.scancode)) {
        g_state.keypadDown = g_state.nextSampling.empty() ? &g_state.deviceEvents.back() : &g_state.nextSampling.back();
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      event.kind = InputEventKind::kMouseMotion;
      event.x = e.motion.x;
      event.y = e.motion.y;
      FromWindowPixels(e.motion.windowID, &event);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = MouseButtonIndex(e.button.button);
      if (button < 0) return true;
      event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::kMouseButtonDown : InputEventKind::kMouseButtonUp;
      event.code = button;
      event.x = e.button.x;
      event.y = e.button.y;
      const bool onPicture = FromWindowPixels(e.button.windowID, &event);
      if (ClickRefused(e.type == SDL_MOUSEBUTTONDOWN, button, onPicture)) return true;
      if (e.type == SDL_MOUSEBUTTONDOWN) TakeFocusOnClick(e.button);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      event.kind = InputEventKind::kMouseWheel;
      event.x = e.wheel.x * sign;
      event.y = e.wheel.y * sign;
      if (event.x == 0 && event.y == 0) return true;
      break;
    }
    case SDL_JOYDEVICEADDED: OpenJoystick(e.jdevice.which); return true;
    case SDL_JOYDEVICEREMOVED: CloseJoystick(e.jdevice.which); return true;
    case SDL_JOYAXISMOTION:
      PushJoystickEvent(InputEventKind::kJoyAxis, e.jaxis.which, e.jaxis.axis, e.jaxis.value);
      return true;
    case SDL_JOYBUTTONDOWN:
      PushJoystickEvent(InputEventKind::kJoyButtonDown, e.jbutton.which, e.jbutton.button, 1);
      return true;
    case SDL_JOYBUTTONUP:
      PushJoystickEvent(InputEventKind::kJoyButtonUp, e.jbutton.which, e.jbutton.button, 0);
      return true;
    case SDL_JOYHATMOTION:
      PushJoystickEvent(InputEventKind::kJoyHat, e.jhat.which, e.jhat.hat, e.jhat.value);
      return true;
    case SDL_TEXTINPUT:
      // Text typed while text input is off is not for the game.
      if (SDL_IsTextInputActive() != SDL_TRUE) return true;
      // SDL keeps its own NumLock state, toggled at each press of the key,
      // which can disagree with the system's (the lock goes off only when
      // the key is let go); the digit the keypad key just typed settles it.
      if (keypadDown != nullptr && IsKeypadCharacter(e.text.text)) keypadDown->value = 1;
      event.kind = InputEventKind::kTextInput;
      event.text = e.text.text;
      break;
    case SDL_TEXTEDITING:
      if (SDL_IsTextInputActive() == SDL_TRUE) PushEditing(e.edit.text, e.edit.start, e.edit.length);
      return true;
    case SDL_TEXTEDITING_EXT:
      if (SDL_IsTextInputActive() == SDL_TRUE) {
        PushEditing(e.editExt.text != nullptr ? e.editExt.text : "", e.editExt.start, e.editExt.length);
      }
      SDL_free(e.editExt.text);
      return true;
    default: return false;
  }
  PushDeviceEvent(std::move(event));
  return true;
}

bool PushSdl(SDL_Event& event) {
  if (!UsingSdl()) return false;
  event.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&event) == 1;
}

int JoystickDeviceIndex(int id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  }
  return -1;
}

}  // namespace

void PushInputEvent(InputEvent event) {
  if (IsTextEvent(event.kind)) {
    g_state.textEvents.push_back(std::move(event));
  } else {
    g_state.deviceEvents.push_back(std::move(event));
    ++g_state.devicePushed;
  }
}

bool PollDeviceEvent(InputEvent* out) {
  if (g_state.deviceEvents.empty()) {
    // This sampling is over: what was kept for the next one is queued now.
    g_state.keypadDown = nullptr;
    while (!g_state.nextSampling.empty()) {
      PushInputEvent(std::move(g_state.nextSampling.front()));
      g_state.nextSampling.pop_front();
    }
    return false;
  }
  *out = std::move(g_state.deviceEvents.front());
  g_state.deviceEvents.pop_front();
  ++g_state.deviceTaken;
  return true;
}

bool PollTextEvent(InputEvent* out) {
  if (g_state.textEvents.empty()) return false;
  *out = std::move(g_state.textEvents.front());
  g_state.textEvents.pop_front();
  return true;
}

void ClearInputEvents() {
  g_state.deviceEvents.clear();
  g_state.textEvents.clear();
  g_state.nextSampling.clear();
  g_state.deviceTaken = g_state.devicePushed;
  g_state.keypadDown = nullptr;
}

namespace {

bool IsRelease(const InputEvent& event) {
  return event.kind == InputEventKind::kKeyUp || event.kind == InputEventKind::kMouseButtonUp;
}

// Opening the devices anew drops what was queued but the releases: the key
// or button each lets go went down before, and would stay down for good.
// An Alt let go with Alt+Enter waits for the next sampling, and the switch
// opens the devices anew before that.
void ClearInputEventsButReleases() {
  std::deque<InputEvent> kept;
  std::copy_if(g_state.deviceEvents.begin(), g_state.deviceEvents.end(), std::back_inserter(kept), IsRelease);
  std::copy_if(g_state.nextSampling.begin(), g_state.nextSampling.end(), std::back_inserter(kept), IsRelease);
  ClearInputEvents();
  for (InputEvent& event : kept) PushInputEvent(std::move(event));
}

// The quit SDL sends after the close of its last window belongs to that
// close: one press of the close box is one request.
bool QuitFollowsClose(const SDL_Event& event) {
  const bool paired = g_state.closeAwaitsQuit && event.common.timestamp - g_state.closeTime <= kCloseQuitPairMs;
  g_state.closeAwaitsQuit = false;
  return paired;
}

// The game window's own events and the quit request; false for the rest.
bool TranslateWindowEvent(const SDL_Event& event, WindowEvent* out) {
  if (event.type == SDL_QUIT) {
    if (QuitFollowsClose(event)) return false;
    out->kind = WindowEventKind::kQuitRequest;
    return true;
  }
  if (event.type != SDL_WINDOWEVENT || event.window.windowID != GameWindowId()) return false;
  if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
    g_state.closeAwaitsQuit = true;
    g_state.closeTime = event.common.timestamp;
  }
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      NoteWindowFocusGained();
      out->kind = WindowEventKind::kFocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The game's own hide in a mode switch is not the player leaving it:
      // reported after the switch, it would send full screen back to the
      // window at once.
      if (TakeFocusLossOfOwnHide() || FocusLossOutdated()) return false;
      NoteWindowFocusLost();
      out->kind = WindowEventKind::kFocusLost;
      return true;
    case SDL_WINDOWEVENT_EXPOSED: out->kind = WindowEventKind::kExposed; return true;
    case SDL_WINDOWEVENT_ENTER: out->kind = WindowEventKind::kPointerEnter; return true;
    case SDL_WINDOWEVENT_CLOSE: out->kind = WindowEventKind::kCloseRequest; return true;
    case SDL_WINDOWEVENT_MOVED:
      out->kind = WindowEventKind::kMoved;
      out->x = event.window.data1;
      out->y = event.window.data2;
      return true;
    default: return false;
  }
}

}  // namespace

void SetWindowEventHook(WindowEventHook hook) { g_state.windowHook = hook; }

void SetCloseQuestionHook(bool (*open)()) { g_state.closeQuestionOpen = open; }

void PumpPlatformEvents() {
  // The system plays animated cursors by itself, as the events come.
  AdvancePointerAnimation(NowMs());
  // One a pump: a second signal taken in the same pump would find the
  // first one's question not yet asked.
  if (QuitSignalled()) ++g_pump.taken;
  if (TakeQuitSignal() && g_state.windowHook != nullptr) {
    WindowEvent quit;
    quit.kind = WindowEventKind::kQuitRequest;
    g_state.windowHook(quit);
  }
  if (!UsingSdl()) return;
  PumpSdlWhenWanted();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    ++g_pump.taken;
    if (TranslateInputEvent(event)) continue;
    WindowEvent window;
    if (g_state.windowHook != nullptr && TranslateWindowEvent(event, &window)) g_state.windowHook(window);
  }
  // A key's typed character comes in the pump of its press.
  g_state.keypadDown = nullptr;
}

bool OpenInputDevices() {
  ClearInputEventsButReleases();
  if (CurrentBackend() != BackendKind::kSdl) return true;
  if (g_state.sdlOpen) return true;
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // SDL drops a click that comes within 10 ms of the window's focus: the
  // click with which a window manager gives it the focus, which is the
  // player's first click back in the game, as it is without one.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) return false;
  g_state.sdlOpen = true;
  // Video start-up turns text input on; the input method decides instead.
  SDL_StopTextInput();
  return true;
}

int SdlPumpCount() { return g_pump.pumps; }

void WaitForPlatformEvents(uint32_t deadlineMs) {
  const int32_t ahead = static_cast<int32_t>(deadlineMs - NowMs());
  if (ahead <= 0) return;
  if (ManualClockOn() || !UsingSdl()) {
    SleepUntilMs(deadlineMs);
    return;
  }
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  if (Display* display = GameWindowXDisplay()) {
    constexpr int kQueuedAlready = 0;
    if (g_pump.eventsQueued(display, kQueuedAlready) > 0) return;
    // Interrupted by a signal, it returns early: the pump takes the signal.
    pollfd connection{g_pump.connectionNumber(display), POLLIN, 0};
    poll(&connection, 1, ahead);
    return;
  }
  SDL_WaitEventTimeout(nullptr, ahead);
}

uint64_t PlatformEventsTaken() { return g_pump.taken; }

bool InputEventsQueued() {
  return !g_state.deviceEvents.empty() || !g_state.textEvents.empty() || !g_state.nextSampling.empty();
}

bool PumpEveryTurn() { return UsingSdl() && (SDL_IsTextInputActive() || AnyJoystickOpen() || SDL_NumJoysticks() > 0); }

void CloseInputDevices() {
  g_pump.pumped = false;
  if (g_state.sdlOpen) {
    for (SDL_Joystick*& joystick : g_state.joysticks) {
      if (joystick != nullptr) SDL_JoystickClose(joystick);
      joystick = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    g_state.sdlOpen = false;
  }
  g_state.nullTextInput = false;
  g_state.closeAwaitsQuit = false;
  g_state.bandPresses = 0;
  ClearInputEventsButReleases();
}

uint32_t HeldMouseButtons(uint32_t believed) {
  if (!UsingSdl()) return g_state.nullHeldButtons;
  // The server's own state where there is one; the fourth and fifth
  // buttons have no bits there and keep what the events said.
  uint32_t held = 0;
  if (QueryWindowPointerButtons(&held)) return held | (believed & 0x18u);
  return believed;
}

void SetNullHeldMouseButtons(uint32_t buttons) { g_state.nullHeldButtons = buttons; }

namespace {

// The input method places its windows in window pixels: in full screen the
// picture is scaled and banded, so the client rectangle is mapped through
// that. Told only when that changes, as each telling is a message to it.
void SendTextInputRect() {
  const TextInputRect& r = g_state.textRect;
  int left = 0, top = 0, right = 0, bottom = 0;
  ClientPointToWindow(r.x, r.y, &left, &top);
  ClientPointToWindow(r.x + r.width, r.y + r.height, &right, &bottom);
  const TextInputRect window{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
  const TextInputRect& was = g_state.sentRect;
  if (g_state.rectSent && window.x == was.x && window.y == was.y && window.width == was.width &&
      window.height == was.height)
    return;
  g_state.sentRect = window;
  g_state.rectSent = true;
  if (!UsingSdl()) return;
  SDL_Rect rect{window.x, window.y, window.width, window.height};
  SDL_SetTextInputRect(&rect);
}

}  // namespace

void StartTextInput() {
  if (UsingSdl()) {
    SDL_StartTextInput();
  } else {
    g_state.nullTextInput = true;
  }
  // A text input started anew is told where it is.
  g_state.rectSent = false;
  SendTextInputRect();
}

void StopTextInput() {
  if (UsingSdl()) {
    SDL_StopTextInput();
  } else {
    g_state.nullTextInput = false;
  }
}

bool IsTextInputActive() { return UsingSdl() ? SDL_IsTextInputActive() == SDL_TRUE : g_state.nullTextInput; }

void SetTextInputRect(int x, int y, int width, int height) {
  // Far past any screen is as good as the edge, and keeps the sums and the
  // scaling within the int range.
  constexpr int kFar = 1 << 20;
  g_state.textRect = {std::clamp(x, -kFar, kFar), std::clamp(y, -kFar, kFar), std::clamp(width, 0, kFar),
                      std::clamp(height, 0, kFar)};
  SendTextInputRect();
}

void RefreshTextInputRect() {
  if (IsTextInputActive()) SendTextInputRect();
}

TextInputRect GetTextInputWindowRect() { return g_state.sentRect; }

TextInputRect GetTextInputRect() { return g_state.textRect; }

int AttachVirtualJoystick(int axes, int buttons, int hats) {
  if (!UsingSdl()) return -1;
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
  if (device < 0) return -1;
  return SDL_JoystickGetDeviceInstanceID(device);
}

bool SetVirtualJoystickAxis(int joystick, int axis, int16_t value) {
  SDL_Joystick* j = UsingSdl() ? SDL_JoystickFromInstanceID(joystick) : nullptr;
  return j != nullptr && SDL_JoystickSetVirtualAxis(j, axis, value) == 0;
}

bool SetVirtualJoystickButton(int joystick, int button, bool down) {
  SDL_Joystick* j = UsingSdl() ? SDL_JoystickFromInstanceID(joystick) : nullptr;
  return j != nullptr && SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SetVirtualJoystickHat(int joystick, int hat, int bits) {
  SDL_Joystick* j = UsingSdl() ? SDL_JoystickFromInstanceID(joystick) : nullptr;
  return j != nullptr && SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(bits)) == 0;
}

bool DetachVirtualJoystick(int joystick) {
  if (!UsingSdl()) return false;
  int device = JoystickDeviceIndex(joystick);
  return device >= 0 && SDL_JoystickDetachVirtual(device) == 0;
}

bool PushSdlKeyEvent(int scancode, bool down, bool repeat, bool numLock, bool alt) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.mod = static_cast<Uint16>((numLock ? KMOD_NUM : 0) | (alt ? KMOD_LALT : 0));
  event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  return PushSdl(event);
}

bool PushSdlMouseMotion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return PushSdl(event);
}

bool PushSdlMouseButton(int sdlButton, bool down, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = static_cast<Uint8>(sdlButton);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  return PushSdl(event);
}

bool PushSdlMouseWheel(int x, int y, bool flipped) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.x = x;
  event.wheel.y = y;
  event.wheel.preciseX = static_cast<float>(x);
  event.wheel.preciseY = static_cast<float>(y);
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return PushSdl(event);
}

bool PushSdlTextInput(std::string_view utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  size_t n = std::min(utf8.size(), sizeof event.text.text - 1);
  std::memcpy(event.text.text, utf8.data(), n);
  return PushSdl(event);
}

bool PushSdlTextEditing(std::string_view utf8, int start, int length) {
  // The extended form carries compositions longer than SDL's 32-byte record.
  SDL_Event event{};
  event.type = SDL_TEXTEDITING_EXT;
  event.editExt.text = static_cast<char*>(SDL_malloc(utf8.size() + 1));
  if (event.editExt.text == nullptr) return false;
  std::memcpy(event.editExt.text, utf8.data(), utf8.size());
  event.editExt.text[utf8.size()] = '\0';
  event.editExt.start = start;
  event.editExt.length = length;
  if (PushSdl(event)) return true;
  SDL_free(event.editExt.text);
  return false;
}

bool PushSdlQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return PushSdl(event);
}

bool PushSdlWindowClose() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = GameWindowId();
  return PushSdl(event);
}

bool QuitAsked() {
  if (QuitSignalled()) return true;
  if (g_state.closeQuestionOpen != nullptr && g_state.closeQuestionOpen()) return true;
  if (!UsingSdl()) return false;
  PumpSdlWhenWanted();
  if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  SDL_Event events[32];
  const int count = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < count; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE && events[i].window.windowID == GameWindowId()) return true;
  }
  return false;
}

}  // namespace emaki::platform
