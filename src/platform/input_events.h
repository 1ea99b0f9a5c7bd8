// The input side of the platform seam: our own small event records for the
// keyboard, mouse, joysticks and text entry, two queues the engine drains
// (device events once per tick, text events once per frame), the text-input
// switch of the input method, and virtual joysticks.
//
// `PumpPlatformEvents` is the one place that takes events from SDL: input
// events go into the queues, the game window's own events (focus, expose,
// move, close) and the quit request to the window event hook as our own
// records. The null backend has no event source; tests push events with
// `PushInputEvent`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emaki::platform {

enum class InputEventKind : uint8_t {
  kKeyDown,          // code: key code 1..255 (keyboard_codes.h); value: 1 with NumLock on
  kKeyUp,            // code; value
  kMouseMotion,      // x, y: position in client pixels
  kMouseButtonDown,  // code: 0 left, 1 right, 2 middle, 3 fourth (X1), 4 fifth (X2); x, y
  kMouseButtonUp,    // code; x, y
  kMouseWheel,       // y: notches away from the player (+) or toward (-); x: tilt right (+) or left (-)
  kJoyAdded,         // joystick: instance id
  kJoyRemoved,       // joystick
  kJoyAxis,          // joystick, code: axis index, value: -32768..32767
  kJoyButtonDown,    // joystick, code: button index
  kJoyButtonUp,      // joystick, code
  kJoyHat,           // joystick, code: hat index, value: kHat* bits
  kTextInput,        // text: committed text (UTF-8)
  kTextEditing,      // text: composition (UTF-8); x: cursor, y: selected length, both in characters
};

inline constexpr int kHatUp = 1;
inline constexpr int kHatRight = 2;
inline constexpr int kHatDown = 4;
inline constexpr int kHatLeft = 8;

struct InputEvent {
  InputEventKind kind = InputEventKind::kKeyDown;
  int32_t code = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t value = 0;
  int32_t joystick = -1;
  std::string text;
};

inline constexpr bool IsTextEvent(InputEventKind kind) {
  return kind == InputEventKind::kTextInput || kind == InputEventKind::kTextEditing;
}

// Queues an event as if the backend had received it.
void PushInputEvent(InputEvent event);
// The oldest queued keyboard, mouse or joystick event; false when none.
bool PollDeviceEvent(InputEvent* out);
// The oldest queued text input or editing event; false when none.
bool PollTextEvent(InputEvent* out);
void ClearInputEvents();

enum class WindowEventKind : uint8_t {
  kFocusGained,
  kFocusLost,
  kExposed,
  kMoved,         // x, y: the window's new position on the desktop
  kPointerEnter,  // the pointer came into the window
  kCloseRequest,  // the close box
  kQuitRequest,   // an end asked from outside the window (a signal, the session)
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::kExposed;
  int32_t x = 0;
  int32_t y = 0;
};

// Receives the game window's events and the quit request; the shell
// installs its window procedure here. Events of other windows are dropped.
using WindowEventHook = void (*)(const WindowEvent& event);
void SetWindowEventHook(WindowEventHook hook);

// While this says the game is asking the player whether to end after a
// close (its quit menu), QuitAsked holds: a script running without waiting
// then yields, so the question can be answered. The shell installs it.
void SetCloseQuestionHook(bool (*open)());

// Takes every pending SDL event (SDL backend; nothing on the null backend).
void PumpPlatformEvents();
// How many times SDL was pumped: a pump is left out while the X connection
// has nothing, a few times a second excepted (hot-plugged devices), and
// while the player acts, a joystick is open or text is typed.
int SdlPumpCount();

// Sleeps until an event may have come for the pump to take (the window
// system's connection has something) or until `deadlineMs` on NowMs()'s
// clock; a signal ends it early. The null backend and the manual clock
// sleep to the deadline.
void WaitForPlatformEvents(uint32_t deadlineMs);
// Counts what the pumps took: every window system event and quit signal.
// Unchanged over a wait: nothing came that the game would answer.
uint64_t PlatformEventsTaken();
// Device or text events wait to be sampled.
bool InputEventsQueued();
// An open joystick or text input: the pump must run every turn, so the
// loop cannot wait for events.
bool PumpEveryTurn();

// SDL backend: starts the event, video and joystick subsystems (reference
// counted with the window's) and asks for compositions of any length.
// Text input stays off until StartTextInput. Attached joysticks are reported
// as kJoyAdded by the next pump. The null backend only clears its queues.
bool OpenInputDevices();
void CloseInputDevices();

// The mouse buttons held now (bits 0-4: left, right, middle, fourth,
// fifth), as the pointer device itself tells where it can, else
// `believed` (what the events so far add up to): a release can go to a
// window being replaced. The null backend answers what the test set.
uint32_t HeldMouseButtons(uint32_t believed);
void SetNullHeldMouseButtons(uint32_t buttons);

// Text input (with the input method's composition) on or off.
void StartTextInput();
void StopTextInput();
bool IsTextInputActive();
// Where the input method places its candidate window, in client pixels;
// the input method is told it in window pixels, through full screen's
// scaling, at once and whenever text input starts or RefreshTextInputRect
// finds the mapping moved.
void SetTextInputRect(int x, int y, int width, int height);
void RefreshTextInputRect();
struct TextInputRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// As given (within a million pixels of the screen), in client pixels.
TextInputRect GetTextInputRect();
// As the input method was last told it, in window pixels.
TextInputRect GetTextInputWindowRect();

// Virtual joysticks (SDL backend): the instance id, or -1.
int AttachVirtualJoystick(int axes, int buttons, int hats);
bool SetVirtualJoystickAxis(int joystick, int axis, int16_t value);
bool SetVirtualJoystickButton(int joystick, int button, bool down);
bool SetVirtualJoystickHat(int joystick, int hat, int bits);
bool DetachVirtualJoystick(int joystick);

// Real SDL events put on SDL's own queue (SDL backend; false on null), so
// tests drive the whole translation. Scan codes and buttons are SDL's.
bool PushSdlKeyEvent(int scancode, bool down, bool repeat = false, bool numLock = false, bool alt = false);
bool PushSdlMouseMotion(int x, int y);
bool PushSdlMouseButton(int sdlButton, bool down, int x, int y);
bool PushSdlMouseWheel(int x, int y, bool flipped = false);
bool PushSdlTextInput(std::string_view utf8);
bool PushSdlTextEditing(std::string_view utf8, int start, int length);
// A quit request: not input, so it goes to the window event hook.
bool PushSdlQuit();
// The close of the game window (its close box); SDL itself follows the
// close of its last window with a quit.
bool PushSdlWindowClose();

}  // namespace emaki::platform
