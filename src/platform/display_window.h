// The game window and its screen: one 800 x 600 window, and the streaming
// texture the display presents the primary image through. The shell creates
// the window (and later translates its events); the display opens the screen
// on it and presents. On the null backend nothing is shown anywhere, but the
// last presented image is kept so tests can read exactly what a player saw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emaki::platform {

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

struct WindowSettings {
  std::string captionSjis;
  bool centred = true;
  int x = 0;  // screen position of the client area when not centred
  int y = 0;
  bool fullScreen = false;  // 800 x 600 scaled to the screen, letterboxed
  bool visible = true;
};

// Left, top, right, bottom in screen pixels; right and bottom exclusive.
struct ScreenRect {
  int left;
  int top;
  int right;
  int bottom;
};

bool CreateGameWindow(const WindowSettings& settings);
// Closes the screen too.
void DestroyGameWindow();
bool GameWindowExists();
// SDL's window id on the sdl backend (0 on null), for the shell's event
// translation.
uint32_t GameWindowId();
void SetGameWindowCaption(std::string_view captionSjis);
// The caption as UTF-8, as the window shows it.
const std::string& GameWindowCaption();
void ShowGameWindow(bool show);
// Whether a focus loss the window reports now comes of the game's own hide
// (a mode switch hides the window and shows it again at once); asked once
// per loss, a true answer takes it.
bool TakeFocusLossOfOwnHide();
// A focus gain ends any such loss still owed.
void NoteWindowFocusGained();
// A loss that is the player's: the window is shown again after it without
// taking the focus back.
void NoteWindowFocusLost();
// Without a window manager no click gives a window the focus: a click on
// the window that has not the focus takes it. With one, or where the
// window has the focus, a click on it while the game was last told it
// lost the focus ends that loss: the window manager gives the focus with
// that click and tells of it later. True when the game is to be told the
// window is active, by that click.
bool TakeFocusForClick();
// Whether the X server has the focus on the window while the game was last
// told it lost it: SDL reports no gain of a focus given back during a grab
// (the window manager's, around a switch), nor one that came back before
// its report of the loss was read. A key or click on the window then ends
// that loss.
bool FocusBackUnreported();
// Whether a focus loss SDL reports now is over already: the X server has
// the focus on the window again (a click took it meanwhile, or the window
// manager gave it back).
bool FocusLossOutdated();
bool GameWindowVisible();
// Whether the screen's work area shows the whole 800 x 600 window with the
// frame the window manager gives it; the work area's size into the
// pointers. Asked of the created window before it is first shown. The null
// backend answers for the desktop a test set (SetNullDesktopMode) and its
// frame, and holds the window without one.
bool ScreenHoldsGameWindow(int* screenWidth, int* screenHeight);
bool SetGameWindowFullScreen(bool fullScreen);
bool GameWindowFullScreen();
// Client coordinates (0..799, 0..599) of a point in window pixels, with the
// full-screen scaling and letterbox bands taken out; false when the point
// lies in a band.
bool WindowToClient(int windowX, int windowY, int* clientX, int* clientY);
// The same without the clamp: a point in a band or off the window maps
// outside 0..799, 0..599, as the pointer of a drag leaving the window does.
void WindowPointToClient(int windowX, int windowY, int* clientX, int* clientY);
// Window pixels of a client point: the full-screen scaling and bands added.
void ClientPointToWindow(int clientX, int clientY, int* windowX, int* windowY);

// The mouse buttons the X server says are held on the pointer (bits 0-2:
// left, right, middle), asked directly, past SDL's record; false where no
// X display is behind the window. The events can miss a release that went
// to a window being replaced.
bool QueryWindowPointerButtons(uint32_t* buttons);

// The pointer, in client pixels (the full-screen scaling is the
// platform's): moved to a point, or kept within a rectangle (null frees it).
void WarpPointer(int clientX, int clientY);
void SetPointerClip(const ScreenRect* clientRect);
// Tests: the last warp (false before any) and the clip in force.
bool LastPointerWarp(int* clientX, int* clientY);
bool PointerClip(ScreenRect* clientRect);
// The window frame around the client area as insets: left, top, right and
// bottom widths. Zero without a frame; the null backend's is set by tests.
ScreenRect GameWindowFrame();
void SetNullWindowFrame(ScreenRect insets);

// One display mode of the screen the window is on.
struct ScreenMode {
  int width;
  int height;
  int refreshRate;
  int bitsPerPixel;
};
std::vector<ScreenMode> ListScreenModes();
// The mode the desktop runs in now, on the screen the window is on (or the
// first screen before there is a window); 800 x 600 x 32 when unknown.
ScreenMode DesktopScreenMode();

// The screen of the window: its own surface in a window at 1:1, a renderer
// with a streaming texture in full screen (SDL's software renderer where the
// accelerated one would only be OpenGL on the processor). False without a
// window or when the device refuses. Re-opening after a device reset
// recovers it.
bool OpenScreen();
void CloseScreen();
bool ScreenOpen();
// Shows the 800 x 600 image (bytes B, G, R, A; `pitchBytes` per row): only
// `area` of it is uploaded (null: all), the rest of the screen keeps what it
// showed. With `waitVerticalBlank` the present waits for vsync (full screen;
// a window's surface has none). False when the screen is not open or its
// device was lost.
bool PresentScreen(const uint8_t* pixels, int pitchBytes, const ScreenRect* area, bool waitVerticalBlank);

// A picture placed on the screen: its `source` rectangle (empty: none) with
// the top-left at (destX, destY).
struct ScreenImage {
  const uint8_t* pixels = nullptr;  // B, G, R, A
  int pitchBytes = 0;
  ScreenRect source{};
  int destX = 0;
  int destY = 0;
};
// One present written straight into the screen, with no copy on the way:
// the image, then the `bands` in black, each clipped to `area` (null: the
// whole screen), which alone reaches the window.
bool PresentScreenImage(const ScreenImage& image, const ScreenRect* bands, int bandCount, const ScreenRect* area,
                        bool waitVerticalBlank);
// Set by the render-device reset event; cleared by OpenScreen.
bool ScreenDeviceLost();
void NoteScreenDeviceLost();

// The image as last presented, 800 x 600 pixels, row after row (the null
// backend's, all zero before the first present, or the window's surface).
const uint32_t* ShownScreen();
// Presents that reached the screen since the last reset.
uint64_t ShownScreenPresentCount();
// Tests: mode list the null backend reports (empty restores 800 x 600 x 32).
void SetNullScreenModes(std::vector<ScreenMode> modes);
// Tests: the null backend's desktop mode (until set: the first mode of the list).
void SetNullDesktopMode(ScreenMode mode);
// Tests: no window, black shown image, count 0, default modes, no warp,
// clip or frame.
void ResetDisplayWindow();

}  // namespace emaki::platform
