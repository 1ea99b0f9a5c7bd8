#include "platform/system_cursor.h"

#include <SDL.h>

#include <map>

#include "platform/backend.h"

namespace emaki::platform {
namespace {

constexpr int kArrowHandle = 1;

struct CursorState {
  std::map<int, PointerCursorImage> images;
  int nextHandle = kArrowHandle + 1;
  int shown = 0;
  int classCursor = 0;
  // Only the shown cursor lives in SDL: fewer pointers left to go stale
  // when the video subsystem is restarted.
  SDL_Cursor* sdlShown = nullptr;
};

CursorState& State() {
  static CursorState state;
  return state;
}

bool SdlVideo() { return CurrentBackend() == BackendKind::kSdl && SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void FreeSdlShown() {
  CursorState& s = State();
  if (s.sdlShown != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FreeCursor(s.sdlShown);
  s.sdlShown = nullptr;
}

SDL_Cursor* MakeSdlCursor(const PointerCursorImage& image) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width, image.height, 32,
                                         image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
  SDL_FreeSurface(surface);
  return cursor;
}

void ShowOnSdl(int handle) {
  CursorState& s = State();
  // The old cursor goes only once the new one is set, so nothing flickers.
  SDL_Cursor* old = s.sdlShown;
  s.sdlShown = nullptr;
  if (handle == 0) {
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    const auto it = s.images.find(handle);
    if (it != s.images.end() && !it->second.arrow) s.sdlShown = MakeSdlCursor(it->second);
    SDL_SetCursor(s.sdlShown != nullptr ? s.sdlShown : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
  }
  if (old != nullptr) SDL_FreeCursor(old);
}

}  // namespace

int CreatePointerCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY) {
  if (pixels == nullptr || width < 1 || height < 1 || width > kMaxPointerCursorSize || height > kMaxPointerCursorSize ||
      hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) {
    return 0;
  }
  CursorState& s = State();
  PointerCursorImage image;
  image.width = width;
  image.height = height;
  image.hotX = hotX;
  image.hotY = hotY;
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  const int handle = s.nextHandle++;
  s.images.emplace(handle, std::move(image));
  return handle;
}

int ArrowPointerCursor() {
  CursorState& s = State();
  if (!s.images.contains(kArrowHandle)) {
    PointerCursorImage arrow;
    arrow.arrow = true;
    s.images.emplace(kArrowHandle, std::move(arrow));
  }
  return kArrowHandle;
}

void DestroyPointerCursor(int handle) {
  CursorState& s = State();
  if (handle == 0 || handle == kArrowHandle) return;
  if (s.images.erase(handle) == 0) return;
  // A destroyed cursor cannot stay on show.
  if (s.shown == handle) ShowPointerCursor(0);
  if (s.classCursor == handle) s.classCursor = 0;
}

bool PointerCursorOf(int handle, PointerCursorImage* out) {
  const auto it = State().images.find(handle);
  if (it == State().images.end()) return false;
  if (out != nullptr) *out = it->second;
  return true;
}

void ShowPointerCursor(int handle) {
  CursorState& s = State();
  if (handle != 0 && !s.images.contains(handle)) handle = 0;
  s.shown = handle;
  if (SdlVideo()) ShowOnSdl(handle);
}

int ShownPointerCursor() { return State().shown; }

void SetWindowClassCursor(int handle) {
  CursorState& s = State();
  s.classCursor = s.images.contains(handle) ? handle : 0;
}

int WindowClassCursor() { return State().classCursor; }

int LivePointerCursorCount() {
  int count = 0;
  for (const auto& [handle, image] : State().images) count += image.arrow ? 0 : 1;
  return count;
}

void ResetPointerCursors() {
  FreeSdlShown();
  State() = CursorState{};
}

}  // namespace emaki::platform
