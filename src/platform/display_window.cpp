#include "platform/display_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/text_encoding.h"

namespace emaki::platform {
namespace {

struct WindowState {
  bool exists = false;
  bool visible = false;
  bool fullScreen = false;
  bool screenOpen = false;
  std::string caption;
  SDL_Window* window = nullptr;
  // At 1:1 in a window the image goes straight into the window's surface;
  // full screen (or a surface in another format) scales through a renderer.
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int vsync = -1;  // what the renderer was last told; -1 not yet
  // The window was made for OpenGL: where a GL of the graphics hardware
  // answers, or where the video driver presents through GL alone.
  bool glWindow = false;
  // The video driver gives the window no surface of its own (Wayland):
  // pictures reach it through a GL renderer or not at all.
  bool glOnly = false;
  // Where the renderer puts the 800 x 600 picture, in window pixels:
  // scaled to fit the window's real size and centred.
  SDL_Rect picture{0, 0, kScreenWidth, kScreenHeight};
  bool watching = false;
  std::vector<ScreenMode> nullModes;
  bool nullDesktopSet = false;
  ScreenMode nullDesktop{kScreenWidth, kScreenHeight, 60, 32};
  uint64_t presents = 0;
  bool warped = false;
  int warpX = 0;
  int warpY = 0;
  bool clipped = false;
  ScreenRect clip{};
  ScreenRect nullFrame{};
  // The focus the window had when the game hid it, until that loss is
  // reported: X reports it late, after the window is shown again.
  bool hideTookFocus = false;
  uint32_t shownAgainMs = 0;
  // The player turned to another window (a focus loss not of our own
  // hide), and the window has not had the focus back since.
  bool focusAway = false;
  // Where the window's client area stood on the screen when a switch to
  // full screen hid it, for the way back; at creation, where it was asked.
  bool placeKept = false;
  bool neverShown = false;
  int keptX = 0;
  int keptY = 0;
};

// X reports a focus change some 200 ms after it (SDL waits that long to
// let a quick out-and-in pass); a loss later than this after the window
// was shown again is the player's.
constexpr uint32_t kOwnHideFocusMs = 1000;

WindowState& State() {
  static WindowState state;
  return state;
}

// The screen as the null backend shows it. Static storage, apart from the
// state: it starts as zeros nobody has to write, and a player's window on
// SDL never touches its 1.9 MB.
std::array<uint32_t, kScreenWidth * kScreenHeight> g_shown;

// The reset event arrives on whichever thread pumps events.
std::atomic<bool> g_deviceLost{false};

bool UsesSdl() { return CurrentBackend() == BackendKind::kSdl; }

int DeviceResetWatch(void* /*unused*/, SDL_Event* event) {
  if (event->type == SDL_RENDER_DEVICE_RESET) g_deviceLost = true;
  return 0;
}

bool InitSdlVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // The window's surface as the X server's own image, not a hidden OpenGL
  // texture (SDL's default): the copy is the same, the GL context is not.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// False, with SDL's error set, when SDL fell back to a driver without a
// screen (its offscreen one, where the display the environment names cannot
// be opened) that nobody asked for through SDL_VIDEODRIVER: the game would
// run on in a window no one sees.
bool DriverHasScreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && asked[0] != '\0') return true;
  const char* named = std::getenv("DISPLAY");
  if (named == nullptr || named[0] == '\0') named = std::getenv("WAYLAND_DISPLAY");
  SDL_SetError("the display %s cannot be opened", named != nullptr ? named : "");
  return false;
}

void DestroyScreenObjects() {
  WindowState& s = State();
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.surface = nullptr;
  s.vsync = -1;
  s.picture = {0, 0, kScreenWidth, kScreenHeight};
}

ScreenRect ClampToScreen(const ScreenRect* area) {
  ScreenRect r{0, 0, kScreenWidth, kScreenHeight};
  if (area) {
    r.left = std::max(area->left, 0);
    r.top = std::max(area->top, 0);
    r.right = std::min(area->right, kScreenWidth);
    r.bottom = std::min(area->bottom, kScreenHeight);
  }
  return r;
}

bool Empty(const ScreenRect& r) { return r.left >= r.right || r.top >= r.bottom; }

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The window's own surface, when its pixels are laid out as ours (B, G, R
// and a fourth byte, 800 x 600 or larger); else null.
SDL_Surface* UsableWindowSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(State().window);
  if (!surface || surface->w < kScreenWidth || surface->h < kScreenHeight) return nullptr;
  const Uint32 format = surface->format->format;
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
  return surface;
}

// A renderer that draws with the processor behind an OpenGL front (llvmpipe
// and its kin) costs memory, threads and a second copy for nothing: SDL's
// own software renderer does the same scaling cheaper.
bool RendersInSoftwareBehindGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetStringFn = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
    if (std::strstr(name, soft)) return true;
  }
  return false;
}

bool OpenRenderer() {
  WindowState& s = State();
  if (s.glOnly) {
    s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  } else if (!s.glWindow) {
    // Asked for by name: an accelerated renderer on a window made without
    // GL would load the software GL stack, and SDL would replace the X
    // window by a new one for it.
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  } else {
    s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (s.renderer && RendersInSoftwareBehindGl(s.renderer)) {
      SDL_DestroyRenderer(s.renderer);
      s.renderer = nullptr;
    }
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!s.renderer) {
    NoteDeviceError("renderer");
    return false;
  }
  // Bytes B, G, R, A in memory: ARGB8888 on a little-endian machine.
  s.texture =
      SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (!s.texture) {
    NoteDeviceError("screen texture");
    DestroyScreenObjects();
    return false;
  }
  SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE);
  return true;
}

// The window surface in a window, the renderer in full screen; made again
// when the window changed between the two.
bool EnsurePresenter() {
  WindowState& s = State();
  const bool wantRenderer = s.fullScreen;
  if (wantRenderer && s.renderer) return true;
  if (!wantRenderer && s.surface) {
    // A resize or a move between screens makes SDL replace the surface.
    s.surface = UsableWindowSurface();
    if (s.surface) return true;
  }
  if (!wantRenderer && s.renderer) return true;
  DestroyScreenObjects();
  if (!wantRenderer) {
    s.surface = UsableWindowSurface();
    if (s.surface) return true;
  }
  return OpenRenderer();
}

// Where the present writes: `pixels` is screen pixel (area.left, area.top).
struct Target {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  ScreenRect area{};
};

bool BeginTarget(const ScreenRect& area, Target* target) {
  WindowState& s = State();
  target->area = area;
  if (!UsesSdl()) {
    target->pixels = reinterpret_cast<uint8_t*>(
        &g_shown[static_cast<size_t>(area.top) * kScreenWidth + static_cast<size_t>(area.left)]);
    target->pitch = kScreenWidth * 4;
    return true;
  }
  if (!EnsurePresenter()) return false;
  if (s.surface) {
    if (SDL_MUSTLOCK(s.surface) && SDL_LockSurface(s.surface) != 0) return false;
    target->pixels = static_cast<uint8_t*>(s.surface->pixels) + static_cast<ptrdiff_t>(area.top) * s.surface->pitch +
                     static_cast<ptrdiff_t>(area.left) * 4;
    target->pitch = s.surface->pitch;
    return true;
  }
  const SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
  void* pixels = nullptr;
  if (SDL_LockTexture(s.texture, &rect, &pixels, &target->pitch) != 0) return false;
  target->pixels = static_cast<uint8_t*>(pixels);
  return true;
}

void PlacePicture();

bool EndTarget(const ScreenRect& area, bool waitVerticalBlank) {
  WindowState& s = State();
  if (!UsesSdl()) return true;
  const SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
  if (s.surface) {
    if (SDL_MUSTLOCK(s.surface)) SDL_UnlockSurface(s.surface);
    return SDL_UpdateWindowSurfaceRects(s.window, &rect, 1) == 0;
  }
  SDL_UnlockTexture(s.texture);
  const int vsync = waitVerticalBlank ? 1 : 0;
  if (vsync != s.vsync) {
    SDL_RenderSetVSync(s.renderer, vsync);
    s.vsync = vsync;
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  if (SDL_RenderClear(s.renderer) != 0) return false;
  PlacePicture();
  if (SDL_RenderCopy(s.renderer, s.texture, nullptr, &s.picture) != 0) return false;
  SDL_RenderPresent(s.renderer);
  return true;
}

uint8_t* TargetAt(const Target& target, int x, int y) {
  return target.pixels + static_cast<ptrdiff_t>(y - target.area.top) * target.pitch +
         static_cast<ptrdiff_t>(x - target.area.left) * 4;
}

void CopyImage(const ScreenImage& image, const Target& target) {
  ScreenRect dest{image.destX, image.destY, image.destX + (image.source.right - image.source.left),
                  image.destY + (image.source.bottom - image.source.top)};
  const ScreenRect shown = Intersect(dest, target.area);
  if (Empty(shown) || Empty(image.source)) return;
  const int sourceLeft = image.source.left + (shown.left - dest.left);
  const int sourceTop = image.source.top + (shown.top - dest.top);
  const size_t rowBytes = static_cast<size_t>(shown.right - shown.left) * 4;
  for (int y = shown.top; y < shown.bottom; ++y) {
    const uint8_t* from = image.pixels + static_cast<ptrdiff_t>(sourceTop + (y - shown.top)) * image.pitchBytes +
                          static_cast<ptrdiff_t>(sourceLeft) * 4;
    std::memcpy(TargetAt(target, shown.left, y), from, rowBytes);
  }
}

void FillBlack(const ScreenRect& band, const Target& target) {
  const ScreenRect r = Intersect(band, target.area);
  if (Empty(r)) return;
  const size_t rowBytes = static_cast<size_t>(r.right - r.left) * 4;
  for (int y = r.top; y < r.bottom; ++y) std::memset(TargetAt(target, r.left, y), 0, rowBytes);
}

// Window pixels of a client point: the renderer's scaling and bands added.
void ClientToWindow(int clientX, int clientY, int* windowX, int* windowY) {
  *windowX = clientX;
  *windowY = clientY;
  if (!State().renderer) return;
  PlacePicture();
  const SDL_Rect& p = State().picture;
  *windowX = p.x + clientX * p.w / kScreenWidth;
  *windowY = p.y + clientY * p.h / kScreenHeight;
}

void ApplySdlClip() {
  WindowState& s = State();
  if (!s.window) return;
  if (!s.clipped) {
    SDL_SetWindowMouseRect(s.window, nullptr);
    return;
  }
  int left = 0, top = 0, right = 0, bottom = 0;
  ClientToWindow(s.clip.left, s.clip.top, &left, &top);
  ClientToWindow(s.clip.right, s.clip.bottom, &right, &bottom);
  const SDL_Rect rect{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
  SDL_SetWindowMouseRect(s.window, &rect);
}

// Xlib, opened as SDL itself opens it (no link-time dependency): the
// window's real size and the pointer's real buttons, which SDL only
// tracks from events.
struct XlibCalls {
  bool tried = false;
  void* library = nullptr;
  decltype(&XQueryPointer) queryPointer = nullptr;
  decltype(&XGetGeometry) getGeometry = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XPutBackEvent) putBackEvent = nullptr;
  decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
  decltype(&XChangeProperty) changeProperty = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XGetInputFocus) getInputFocus = nullptr;
  decltype(&XMoveWindow) moveWindow = nullptr;
};

template <typename Fn>
void LoadX(void* library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(SDL_LoadFunction(library, name));
}

XlibCalls& Xlib() {
  static XlibCalls calls;
  if (calls.tried) return calls;
  calls.tried = true;
  calls.library = SDL_LoadObject("libX11.so.6");
  if (!calls.library) return calls;
  LoadX(calls.library, "XQueryPointer", &calls.queryPointer);
  LoadX(calls.library, "XGetGeometry", &calls.getGeometry);
  LoadX(calls.library, "XInternAtom", &calls.internAtom);
  LoadX(calls.library, "XGetWindowProperty", &calls.getWindowProperty);
  LoadX(calls.library, "XFree", &calls.free);
  LoadX(calls.library, "XSendEvent", &calls.sendEvent);
  LoadX(calls.library, "XFlush", &calls.flush);
  LoadX(calls.library, "XPutBackEvent", &calls.putBackEvent);
  LoadX(calls.library, "XTranslateCoordinates", &calls.translateCoordinates);
  LoadX(calls.library, "XChangeProperty", &calls.changeProperty);
  LoadX(calls.library, "XQueryTree", &calls.queryTree);
  LoadX(calls.library, "XGetInputFocus", &calls.getInputFocus);
  LoadX(calls.library, "XMoveWindow", &calls.moveWindow);
  return calls;
}

bool X11Window(Display** display, Window* window) {
  if (!UsesSdl() || !State().window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(State().window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *window = info.info.x11.window;
  return *display != nullptr;
}

// The window's size as the X server has it: SDL's record follows the
// window manager's answer only once its event is read, and without a
// window manager full screen leaves the window as it was while SDL takes
// it for the whole screen.
void RealWindowSize(int* width, int* height) {
  SDL_GetWindowSize(State().window, width, height);
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(&display, &window) || !Xlib().getGeometry) return;
  Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!Xlib().getGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) || w == 0 || h == 0) return;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}

// The picture scaled to fit the part of the window the renderer can draw
// in, centred, black bands around it.
void PlacePicture() {
  WindowState& s = State();
  int width = 0, height = 0, outWidth = 0, outHeight = 0;
  RealWindowSize(&width, &height);
  if (SDL_GetRendererOutputSize(s.renderer, &outWidth, &outHeight) == 0) {
    width = std::min(width, outWidth);
    height = std::min(height, outHeight);
  }
  if (width <= 0 || height <= 0) return;
  if (width * kScreenHeight <= height * kScreenWidth) {
    s.picture.w = width;
    s.picture.h = width * kScreenHeight / kScreenWidth;
  } else {
    s.picture.h = height;
    s.picture.w = height * kScreenWidth / kScreenHeight;
  }
  s.picture.x = (width - s.picture.w) / 2;
  s.picture.y = (height - s.picture.h) / 2;
}

// Whether a top-level window of that id stands on the screen now.
bool TopLevelWindowExists(Display* display, Window id) {
  const XlibCalls& x = Xlib();
  if (!x.queryTree) return true;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!x.queryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return true;
  const bool found = std::find(children, children + count, id) != children + count;
  if (children) x.free(children);
  return found;
}

// The window a window's _NET_SUPPORTING_WM_CHECK names, or None.
Window SupportingCheck(Display* display, Window window, Atom check) {
  const XlibCalls& x = Xlib();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      x.getWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
  const bool marked = status == Success && data && type == XA_WINDOW && count == 1;
  const Window named = marked ? static_cast<Window>(*reinterpret_cast<const long*>(data)) : None;
  if (data) x.free(data);
  return named;
}

// The window manager's mark on the screen stays behind when it ends: its
// own window must still be there, and name itself. The X server gives the
// ended manager's ids to the next client, so a window of ours may carry
// the id the stale mark names.
bool WindowManagerRunning(Display* display) {
  const XlibCalls& x = Xlib();
  if (!x.internAtom || !x.getWindowProperty || !x.free) return false;
  const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const Window own = SupportingCheck(display, DefaultRootWindow(display), check);
  return own != None && TopLevelWindowExists(display, own) && SupportingCheck(display, own, check) == own;
}

// Whether an OpenGL of the graphics hardware can answer: a DRM render node
// this user may open, or EMAKI_OPENGL=1 (EMAKI_OPENGL=0 refuses it). Without
// one, GL is Mesa's software stack, whose LLVM and thread per core cost
// some 50 MB and 30 threads for a picture SDL's software renderer scales
// as well.
bool HardwareGlAvailable() {
  const char* asked = std::getenv("EMAKI_OPENGL");
  if (asked != nullptr && asked[0] != '\0') return asked[0] != '0';
  DIR* dri = opendir("/dev/dri");
  if (!dri) return false;
  bool found = false;
  while (const dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string node = std::string("/dev/dri/") + entry->d_name;
    if (access(node.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  closedir(dri);
  return found;
}

// Asks the window manager for full screen or a window, as SDL does; sent
// again when its answer to SDL's request did not come.
void RequestWindowManagerFullScreen(Display* display, Window window, bool fullScreen) {
  const XlibCalls& x = Xlib();
  if (!x.internAtom || !x.sendEvent || !x.flush) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.internAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = fullScreen ? 1 : 0;  // add : remove
  event.xclient.data.l[1] = static_cast<long>(x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // from an application
  x.sendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  x.flush(display);
}

bool WindowHasModeSize(bool fullScreen) {
  int width = 0, height = 0;
  RealWindowSize(&width, &height);
  if (!fullScreen) return width == kScreenWidth && height == kScreenHeight;
  const ScreenMode desktop = DesktopScreenMode();
  return width == desktop.width && height == desktop.height;
}

bool AwaitModeSize(bool fullScreen, uint32_t ms) {
  const uint32_t start = SDL_GetTicks();
  for (;;) {
    SDL_PumpEvents();
    if (WindowHasModeSize(fullScreen)) return true;
    if (SDL_GetTicks() - start >= ms) return false;
    SDL_Delay(10);
  }
}

// A window shown again after a switch: the window manager may have taken
// the request made while it was hidden as it stood before (it clears the
// state of a window it lets go of, in its own time), so its answer is
// awaited and the request made again when it does not come.
constexpr uint32_t kWindowManagerAnswerMs = 500;

void SettleWindowManagerState() {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(&display, &window) || !WindowManagerRunning(display)) return;
  const bool fullScreen = State().fullScreen;
  if (AwaitModeSize(fullScreen, kWindowManagerAnswerMs)) return;
  RequestWindowManagerFullScreen(display, window, fullScreen);
  AwaitModeSize(fullScreen, kWindowManagerAnswerMs);
}

// SDL keeps its own record of the held buttons and takes a press of a
// button it holds for no change: a release that went astray while the
// window was hidden for a switch cost the next click. Where the server
// says a button is up that SDL holds, SDL is given the release it missed,
// read before anything still queued.
void GiveSdlMissedReleases(Display* display, Window window, const XButtonEvent& pointer) {
  if (!Xlib().putBackEvent) return;
  const uint32_t sdlHeld = SDL_GetMouseState(nullptr, nullptr);
  constexpr struct {
    uint32_t sdl;
    unsigned int x;
    unsigned int mask;
  } kButtons[] = {{SDL_BUTTON_LMASK, Button1, Button1Mask},
                  {SDL_BUTTON_MMASK, Button2, Button2Mask},
                  {SDL_BUTTON_RMASK, Button3, Button3Mask}};
  for (const auto& b : kButtons) {
    if (!(sdlHeld & b.sdl) || (pointer.state & b.mask)) continue;
    XEvent event{};
    event.xbutton = pointer;
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.button = b.x;
    event.xbutton.state |= b.mask;  // the state before the event
    Xlib().putBackEvent(display, &event);
  }
}

// The client area's top-left corner on the screen, as the X server has it.
bool RealClientPosition(int* x, int* y) {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(&display, &window) || !Xlib().translateCoordinates) return false;
  Window child = 0;
  return Xlib().translateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
}

bool AwaitClientPosition(int x, int y, uint32_t ms) {
  const uint32_t start = SDL_GetTicks();
  for (;;) {
    SDL_PumpEvents();
    int realX = 0, realY = 0;
    if (!RealClientPosition(&realX, &realY)) return true;
    if (realX == x && realY == y) return true;
    if (SDL_GetTicks() - start >= ms) return false;
    SDL_Delay(10);
  }
}

// Back from full screen the window manager places the window anew and may
// take the client's position for its frame's, one frame lower than it was:
// moved by what it is off.
constexpr uint32_t kWindowPlaceAnswerMs = 300;

void ReturnToKeptPlace() {
  WindowState& s = State();
  if (!s.placeKept || s.fullScreen) return;
  s.placeKept = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (AwaitClientPosition(s.keptX, s.keptY, kWindowPlaceAnswerMs)) return;
    int realX = 0, realY = 0, sdlX = 0, sdlY = 0;
    if (!RealClientPosition(&realX, &realY)) return;
    SDL_GetWindowPosition(s.window, &sdlX, &sdlY);
    SDL_SetWindowPosition(s.window, sdlX + s.keptX - realX, sdlY + s.keptY - realY);
  }
  AwaitClientPosition(s.keptX, s.keptY, kWindowPlaceAnswerMs);
}

// The frame the window manager will give the window, asked before the
// window is first shown (left, right, top, bottom); none without a window
// manager, or when it does not answer.
constexpr uint32_t kFrameAnswerMs = 500;

ScreenRect AskedFrameExtents() {
  ScreenRect frame{0, 0, 0, 0};
  Display* display = nullptr;
  Window window = 0;
  const XlibCalls& x = Xlib();
  if (!X11Window(&display, &window) || !WindowManagerRunning(display) || !x.sendEvent || !x.flush) return frame;
  const Atom extents = x.internAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.internAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  event.xclient.format = 32;
  x.sendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  x.flush(display);
  const uint32_t start = SDL_GetTicks();
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        x.getWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data);
    if (status == Success && data && format == 32 && count == 4) {
      const long* values = reinterpret_cast<const long*>(data);
      frame = {static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
               static_cast<int>(values[3])};
      x.free(data);
      return frame;
    }
    if (data) x.free(data);
    if (SDL_GetTicks() - start >= kFrameAnswerMs) return frame;
    SDL_Delay(10);
  }
}

// A window manager puts its frame, not the client area, where a new window
// asks to stand: the window is moved up and left by the frame before it is
// first shown, so that the place the game remembered is the client's again.
void AskForClientPlace(int x, int y) {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(&display, &window) || !Xlib().moveWindow || !Xlib().flush) return;
  const ScreenRect frame = AskedFrameExtents();
  if (frame.left == 0 && frame.top == 0) return;
  Xlib().moveWindow(display, window, x - frame.left, y - frame.top);
  Xlib().flush(display);
}

// A window mapped with a user time of 0 is one the window manager shows
// without giving it the focus.
void ShowWithoutFocus() {
  Display* display = nullptr;
  Window window = 0;
  const XlibCalls& x = Xlib();
  if (!X11Window(&display, &window) || !x.changeProperty || !x.internAtom || !x.flush) return;
  const long none = 0;
  x.changeProperty(display, window, x.internAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(&none), 1);
  x.flush(display);
}

// Whether the window manager has made another program's window the active
// one; false without a window manager, or while it has none active (as
// while the game's own window is hidden for a switch).
bool FocusOnAnotherWindow() {
  Display* display = nullptr;
  Window window = 0;
  const XlibCalls& x = Xlib();
  if (!X11Window(&display, &window) || !WindowManagerRunning(display)) return false;
  const Atom active = x.internAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (x.getWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                          &after, &data) == Success &&
      data && type == XA_WINDOW && count == 1) {
    found = static_cast<Window>(*reinterpret_cast<const long*>(data));
  }
  if (data) x.free(data);
  return found != None && found != window;
}

}  // namespace

bool ScreenHoldsGameWindow(int* screenWidth, int* screenHeight) {
  WindowState& s = State();
  *screenWidth = kScreenWidth;
  *screenHeight = kScreenHeight;
  if (!UsesSdl()) {
    // The null backend's desktop, once a test has set one, with its frame.
    if (!s.nullDesktopSet) return true;
    *screenWidth = s.nullDesktop.width;
    *screenHeight = s.nullDesktop.height;
    const ScreenRect& f = s.nullFrame;
    return kScreenWidth + f.left + f.right <= *screenWidth && kScreenHeight + f.top + f.bottom <= *screenHeight;
  }
  if (!s.window) return true;
  SDL_Rect work{};
  const int display = std::max(SDL_GetWindowDisplayIndex(s.window), 0);
  if (SDL_GetDisplayUsableBounds(display, &work) != 0 || work.w <= 0 || work.h <= 0) return true;
  *screenWidth = work.w;
  *screenHeight = work.h;
  // ScreenRect as left, top, right, bottom insets.
  const ScreenRect frame = AskedFrameExtents();
  return kScreenWidth + frame.left + frame.right <= work.w && kScreenHeight + frame.top + frame.bottom <= work.h;
}

bool QueryWindowPointerButtons(uint32_t* buttons) {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(&display, &window) || !Xlib().queryPointer) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!Xlib().queryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
  XButtonEvent pointer{};
  pointer.root = root;
  pointer.x = x;
  pointer.y = y;
  pointer.x_root = rootX;
  pointer.y_root = rootY;
  pointer.state = mask;
  pointer.same_screen = True;
  pointer.time = CurrentTime;
  GiveSdlMissedReleases(display, window, pointer);
  *buttons = ((mask & Button1Mask) ? 1u : 0u) | ((mask & Button3Mask) ? 2u : 0u) | ((mask & Button2Mask) ? 4u : 0u);
  return true;
}

bool CreateGameWindow(const WindowSettings& settings) {
  WindowState& s = State();
  if (s.exists) DestroyGameWindow();
  s.caption = Cp932ToUtf8(settings.captionSjis);
  if (UsesSdl()) {
    if (!InitSdlVideo() || !DriverHasScreen()) {
      NoteDeviceError("video");
      return false;
    }
    const int x = settings.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : settings.x;
    const int y = settings.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : settings.y;
    Uint32 flags = settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // With a hardware GL, an OpenGL window from the start: full screen's
    // accelerated renderer needs one, and SDL would replace a window
    // without it by a new X window at the first switch. Without, a plain
    // window that full screen scales in software, on the same X window.
    const char* driver = SDL_GetCurrentVideoDriver();
    s.glOnly = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    s.glWindow = s.glOnly || HardwareGlAvailable();
    if (s.glWindow) {
      s.window = SDL_CreateWindow(s.caption.c_str(), x, y, kScreenWidth, kScreenHeight, flags | SDL_WINDOW_OPENGL);
    }
    if (!s.window) {
      s.glWindow = false;
      s.window = SDL_CreateWindow(s.caption.c_str(), x, y, kScreenWidth, kScreenHeight, flags);
    }
    if (!s.window) {
      NoteDeviceError("window");
      return false;
    }
    if (!s.watching) {
      SDL_AddEventWatch(DeviceResetWatch, nullptr);
      s.watching = true;
    }
  }
  s.exists = true;
  s.visible = settings.visible;
  s.fullScreen = settings.fullScreen;
  s.neverShown = !settings.visible && !settings.centred;
  if (s.neverShown) {
    s.placeKept = true;
    s.keptX = settings.x;
    s.keptY = settings.y;
  }
  return true;
}

void DestroyGameWindow() {
  WindowState& s = State();
  CloseScreen();
  if (s.window) SDL_DestroyWindow(s.window);
  s.window = nullptr;
  s.exists = false;
  s.visible = false;
  s.fullScreen = false;
}

bool GameWindowExists() { return State().exists; }

uint32_t GameWindowId() { return State().window ? SDL_GetWindowID(State().window) : 0; }

void SetGameWindowCaption(std::string_view captionSjis) {
  WindowState& s = State();
  s.caption = Cp932ToUtf8(captionSjis);
  if (s.window) SDL_SetWindowTitle(s.window, s.caption.c_str());
}

const std::string& GameWindowCaption() { return State().caption; }

void ShowGameWindow(bool show) {
  WindowState& s = State();
  if (!s.exists) return;
  if (s.window && !show && s.visible && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_INPUT_FOCUS)) {
    s.hideTookFocus = true;
  }
  if (s.window && !show && s.visible && !s.fullScreen) s.placeKept = RealClientPosition(&s.keptX, &s.keptY);
  const bool shownAgain = show && !s.visible;
  if (shownAgain && s.focusAway) ShowWithoutFocus();
  if (show && s.neverShown && s.window && !s.fullScreen) AskForClientPlace(s.keptX, s.keptY);
  if (show) s.neverShown = false;
  if (s.window) show ? SDL_ShowWindow(s.window) : SDL_HideWindow(s.window);
  s.visible = show;
  if (shownAgain && s.window) {
    SettleWindowManagerState();
    ReturnToKeptPlace();
    uint32_t buttons = 0;
    QueryWindowPointerButtons(&buttons);
  }
  // From the end of the show: waiting for the window manager above takes
  // up to two seconds on a busy machine, while the hide's loss is on its
  // way.
  if (shownAgain) s.shownAgainMs = SDL_GetTicks();
}

bool TakeFocusLossOfOwnHide() {
  WindowState& s = State();
  if (!s.hideTookFocus) return false;
  s.hideTookFocus = false;
  if (!s.visible) return true;
  // The hide's own loss may never come (SDL lets a quick out-and-in pass):
  // a loss while another window has the focus is the player's.
  return SDL_GetTicks() - s.shownAgainMs <= kOwnHideFocusMs && !FocusOnAnotherWindow();
}

void NoteWindowFocusGained() {
  State().hideTookFocus = false;
  State().focusAway = false;
}

void NoteWindowFocusLost() { State().focusAway = true; }

namespace {

// Whether the X server has the keyboard focus on our window now: SDL
// reports a change a while after it, and none at all of a focus given
// back while a grab is held (the window manager's, around a switch).
// Held whenever the server says so; not held only where no window manager
// runs (one may give the focus to a frame of its own); unknown without X.
enum class OwnFocus { kUnknown, kHeld, kNotHeld };

OwnFocus XInputFocus() {
  Display* display = nullptr;
  Window window = 0;
  if (!X11Window(&display, &window) || !Xlib().getInputFocus) return OwnFocus::kUnknown;
  Window focus = 0;
  int revert = 0;
  Xlib().getInputFocus(display, &focus, &revert);
  if (focus == window) return OwnFocus::kHeld;
  return WindowManagerRunning(display) ? OwnFocus::kUnknown : OwnFocus::kNotHeld;
}

}  // namespace

bool TakeFocusForClick() {
  WindowState& s = State();
  if (!s.visible) return false;
  // Without a window manager nobody gives the window the focus: it takes
  // it itself.
  if (XInputFocus() == OwnFocus::kNotHeld) {
    SDL_SetWindowInputFocus(s.window);
    return true;
  }
  // A click on the window while the game was last told it lost the focus
  // brings it back: the window manager gives the focus with this very
  // click, and tells of it (through SDL) only some 200 ms later, by when
  // the click has been read as one on a window in the back and the quiet
  // ticks of the return would swallow it. So the return is the click's,
  // as without a window manager.
  return s.focusAway;
}

bool FocusBackUnreported() {
  const WindowState& s = State();
  return s.visible && s.focusAway && XInputFocus() == OwnFocus::kHeld;
}

bool FocusLossOutdated() { return XInputFocus() == OwnFocus::kHeld; }

bool GameWindowVisible() { return State().visible; }

bool SetGameWindowFullScreen(bool fullScreen) {
  WindowState& s = State();
  if (!s.exists) return false;
  if (s.window && SDL_SetWindowFullscreen(s.window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  s.fullScreen = fullScreen;
  return true;
}

bool GameWindowFullScreen() { return State().fullScreen; }

void WindowPointToClient(int windowX, int windowY, int* clientX, int* clientY) {
  *clientX = windowX;
  *clientY = windowY;
  const SDL_Rect& p = State().picture;
  if (!State().renderer || p.w <= 0 || p.h <= 0) return;
  // Floor, so that a point left of or above the picture stays outside.
  const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  *clientX = floorDiv((windowX - p.x) * kScreenWidth, p.w);
  *clientY = floorDiv((windowY - p.y) * kScreenHeight, p.h);
}

bool WindowToClient(int windowX, int windowY, int* clientX, int* clientY) {
  int cx = 0;
  int cy = 0;
  WindowPointToClient(windowX, windowY, &cx, &cy);
  if (clientX) *clientX = std::clamp(cx, 0, kScreenWidth - 1);
  if (clientY) *clientY = std::clamp(cy, 0, kScreenHeight - 1);
  return cx >= 0 && cy >= 0 && cx < kScreenWidth && cy < kScreenHeight;
}

void ClientPointToWindow(int clientX, int clientY, int* windowX, int* windowY) {
  ClientToWindow(clientX, clientY, windowX, windowY);
}

void WarpPointer(int clientX, int clientY) {
  WindowState& s = State();
  s.warped = true;
  s.warpX = clientX;
  s.warpY = clientY;
  if (!s.window) return;
  int x = 0;
  int y = 0;
  ClientToWindow(clientX, clientY, &x, &y);
  SDL_WarpMouseInWindow(s.window, x, y);
}

void SetPointerClip(const ScreenRect* clientRect) {
  WindowState& s = State();
  s.clipped = clientRect != nullptr;
  if (clientRect) s.clip = *clientRect;
  ApplySdlClip();
}

bool LastPointerWarp(int* clientX, int* clientY) {
  if (clientX) *clientX = State().warpX;
  if (clientY) *clientY = State().warpY;
  return State().warped;
}

bool PointerClip(ScreenRect* clientRect) {
  if (clientRect && State().clipped) *clientRect = State().clip;
  return State().clipped;
}

ScreenRect GameWindowFrame() {
  WindowState& s = State();
  if (s.fullScreen) return {0, 0, 0, 0};
  if (!UsesSdl()) return s.nullFrame;
  ScreenRect insets{0, 0, 0, 0};
  if (s.window) SDL_GetWindowBordersSize(s.window, &insets.top, &insets.left, &insets.bottom, &insets.right);
  return insets;
}

void SetNullWindowFrame(ScreenRect insets) { State().nullFrame = insets; }

std::vector<ScreenMode> ListScreenModes() {
  if (!UsesSdl() || !InitSdlVideo()) {
    if (!State().nullModes.empty()) return State().nullModes;
    return {{kScreenWidth, kScreenHeight, 60, 32}};
  }
  std::vector<ScreenMode> modes;
  const int display = State().window ? std::max(SDL_GetWindowDisplayIndex(State().window), 0) : 0;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    modes.push_back({mode.w, mode.h, mode.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(mode.format))});
  }
  // The window is a window: 800 x 600 in 32 bits is always there, even on a
  // desktop whose own list is smaller or empty (dummy video driver).
  modes.push_back({kScreenWidth, kScreenHeight, 0, 32});
  return modes;
}

ScreenMode DesktopScreenMode() {
  const WindowState& s = State();
  if (!UsesSdl() || !InitSdlVideo()) {
    if (s.nullDesktopSet) return s.nullDesktop;
    if (!s.nullModes.empty()) return s.nullModes.front();
    return {kScreenWidth, kScreenHeight, 60, 32};
  }
  const int display = s.window ? std::max(SDL_GetWindowDisplayIndex(s.window), 0) : 0;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
    return {kScreenWidth, kScreenHeight, 60, 32};
  return {mode.w, mode.h, mode.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
}

bool OpenScreen() {
  WindowState& s = State();
  CloseScreen();
  if (!s.exists) return false;
  if (UsesSdl() && !EnsurePresenter()) return false;
  g_deviceLost = false;
  s.screenOpen = true;
  return true;
}

void CloseScreen() {
  DestroyScreenObjects();
  State().screenOpen = false;
}

bool ScreenOpen() { return State().screenOpen; }

bool PresentScreen(const uint8_t* pixels, int pitchBytes, const ScreenRect* area, bool waitVerticalBlank) {
  const ScreenRect r = ClampToScreen(area);
  const ScreenImage image{pixels, pitchBytes, r, r.left, r.top};
  return PresentScreenImage(image, nullptr, 0, &r, waitVerticalBlank);
}

bool PresentScreenImage(const ScreenImage& image, const ScreenRect* bands, int bandCount, const ScreenRect* area,
                        bool waitVerticalBlank) {
  WindowState& s = State();
  if (!s.screenOpen || g_deviceLost) return false;
  if (!Empty(image.source) && (!image.pixels || image.pitchBytes < (image.source.right - image.source.left) * 4)) {
    return false;
  }
  const ScreenRect r = ClampToScreen(area);
  if (Empty(r)) return true;
  Target target;
  if (!BeginTarget(r, &target)) return false;
  if (!Empty(image.source)) CopyImage(image, target);
  for (int i = 0; i < bandCount; ++i) FillBlack(bands[i], target);
  if (!EndTarget(r, waitVerticalBlank)) return false;
  ++s.presents;
  return true;
}

bool ScreenDeviceLost() { return g_deviceLost; }

void NoteScreenDeviceLost() { g_deviceLost = true; }

const uint32_t* ShownScreen() {
  // The window's surface is the image itself where it has our row length.
  const SDL_Surface* surface = State().surface;
  if (surface && surface->pitch == kScreenWidth * 4) return static_cast<const uint32_t*>(surface->pixels);
  return g_shown.data();
}

uint64_t ShownScreenPresentCount() { return State().presents; }

void SetNullScreenModes(std::vector<ScreenMode> modes) { State().nullModes = std::move(modes); }

void SetNullDesktopMode(ScreenMode mode) {
  State().nullDesktop = mode;
  State().nullDesktopSet = true;
}

void ResetDisplayWindow() {
  DestroyGameWindow();
  WindowState& s = State();
  s.caption.clear();
  g_shown.fill(0);
  s.presents = 0;
  s.nullModes.clear();
  s.nullDesktopSet = false;
  s.warped = false;
  s.warpX = s.warpY = 0;
  s.clipped = false;
  s.clip = {};
  s.nullFrame = {};
  s.hideTookFocus = false;
  s.shownAgainMs = 0;
  s.placeKept = false;
  s.neverShown = false;
  s.focusAway = false;
  g_deviceLost = false;
}

}  // namespace emaki::platform
