/*
 * Keeps a table of pointer cursors by handle and records which one is shown and which is the
 * window's default. The table, the shown handle and the animation clock live in one shared state
 * object, and the operations look a handle up there before using it. Showing a cursor restarts its
 * clock; the event pump then passes the time in, and the walk through the steps decides which
 * frame is due. When the SDL backend has video running, a change of cursor or step also builds a
 * fresh SDL cursor and releases the previous one.
 */
#include "platform/system_cursor.h"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "platform/backend.h"
#include "platform/clock.h"

namespace emaki::platform {
namespace {

// Made cursors are numbered from 2 upwards, so the arrow's handle never collides with theirs. The
// arrow has no table entry until ArrowPointerCursor is first called; before that, showing handle 1
// shows nothing.
constexpr int kArrowHandle = 1;

struct Animation {
  std::vector<PointerCursorImage> frames;
  // Each step's frame is an index into `frames`, checked on creation, so one frame can serve
  // several steps.
  std::vector<PointerAnimationStep> steps;
  // The sum of the step durations, the modulus that makes the animation loop.
  uint32_t cycleMs = 0;
};

struct CursorState {
  // Holds an entry for animated cursors too, so a lookup here is enough to tell whether a handle
  // exists.
  std::map<int, PointerCursorImage> images;  // an animated cursor: its first step's frame
  std::map<int, Animation> animations;
  uint32_t shownSinceMs = 0;
  // An index into the shown cursor's steps, not its frames; it must go back to 0 whenever `shown`
  // changes, as the next animation may have fewer steps.
  int shownStep = 0;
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
  // With video down the pointer is only dropped, because SDL releases its cursors when that
  // subsystem quits.
  if (s.sdlShown != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FreeCursor(s.sdlShown);
  s.sdlShown = nullptr;
}

SDL_Cursor* MakeSdlCursor(const PointerCursorImage& image) {
  // The surface borrows the image's pixels instead of copying them, so the image must outlive it.
  // SDL asks for a non-const pointer, hence the cast. The row pitch is width * 4 bytes with no
  // padding.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width, image.height, 32,
                                         image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
  // SDL_CreateColorCursor takes its own copy of the pixels, so the surface can go at once.
  SDL_FreeSurface(surface);
  return cursor;
}

// The image on show: an animated cursor's frame of its current step.
const PointerCursorImage* ShownImage() {
  CursorState& s = State();
  const auto animation = s.animations.find(s.shown);
  if (animation != s.animations.end()) {
    const Animation& a = animation->second;
    return &a.frames[static_cast<size_t>(a.steps[static_cast<size_t>(s.shownStep)].frame)];
  }
  const auto it = s.images.find(s.shown);
  return it == s.images.end() ? nullptr : &it->second;
}

void ShowOnSdl() {
  CursorState& s = State();
  // The old cursor goes only once the new one is set, so nothing flickers.
  SDL_Cursor* old = s.sdlShown;
  // Cleared first, so that the arrow, a hidden pointer or a failed creation leaves no pointer to
  // the cursor freed below.
  s.sdlShown = nullptr;
  const PointerCursorImage* image = ShownImage();
  if (image == nullptr) {
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    if (!image->arrow) s.sdlShown = MakeSdlCursor(*image);
    // The default cursor serves both the arrow and an image SDL could not turn into a cursor.
    // Passing null would merely redraw the current one.
    SDL_SetCursor(s.sdlShown != nullptr ? s.sdlShown : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
  }
  if (old != nullptr) SDL_FreeCursor(old);
}

// The pixel count must match the size, since MakeSdlCursor lets SDL read width * height pixels. An
// arrow image is refused because ShowOnSdl would ignore its pixels.
bool ValidImage(const PointerCursorImage& image) {
  return image.width >= 1 && image.height >= 1 && image.width <= kMaxPointerCursorSize &&
         image.height <= kMaxPointerCursorSize && image.hotX >= 0 && image.hotY >= 0 && image.hotX < image.width &&
         image.hotY < image.height && !image.arrow &&
         image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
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
  // The pixels are copied, so the caller may release its buffer afterwards; it must hold width *
  // height values.
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  const int handle = s.nextHandle++;
  s.images.emplace(handle, std::move(image));
  return handle;
}

int CreateAnimatedPointerCursor(std::span<const PointerCursorImage> frames,
                                std::span<const PointerAnimationStep> steps) {
  if (frames.empty() || steps.empty()) return 0;
  for (const PointerCursorImage& frame : frames)
    if (!ValidImage(frame)) return 0;
  // Built up locally: a bad step returns 0 before a handle is used up or the tables change.
  Animation animation;
  for (const PointerAnimationStep& step : steps) {
    if (step.frame < 0 || static_cast<size_t>(step.frame) >= frames.size()) return 0;
    // A step of no time would stop the clock's walk; it shows for 1 ms.
    animation.steps.push_back({step.frame, std::max(step.durationMs, 1)});
    // Adds the raised duration, not the one passed in: steps of 100 and 0 ms give a cycle of 101.
    animation.cycleMs += static_cast<uint32_t>(animation.steps.back().durationMs);
  }
  animation.frames.assign(frames.begin(), frames.end());
  CursorState& s = State();
  const int handle = s.nextHandle++;
  // Must come before the next line, which moves the frames out of `animation`.
  s.images.emplace(handle, animation.frames[static_cast<size_t>(animation.steps[0].frame)]);
  s.animations.emplace(handle, std::move(animation));
  return handle;
}

// Finds the step from the time since the cursor was shown, so late or skipped calls do not add up
// to drift. With steps of 100, 50 and 200 ms, 480 ms after showing leaves 480 % 350 = 130 ms into
// the cycle, and taking off the first 100 leaves 30, inside step 1.
void AdvancePointerAnimation(uint32_t nowMs) {
  CursorState& s = State();
  const auto it = s.animations.find(s.shown);
  if (it == s.animations.end()) return;
  const Animation& a = it->second;
  // The unsigned difference stays right when the millisecond counter wraps past zero between the
  // two times.
  uint32_t into = (nowMs - s.shownSinceMs) % a.cycleMs;
  int step = 0;
  while (into >= static_cast<uint32_t>(a.steps[static_cast<size_t>(step)].durationMs)) {
    into -= static_cast<uint32_t>(a.steps[static_cast<size_t>(step)].durationMs);
    ++step;
  }
  // Without this exit every turn of the pump would build a new SDL cursor.
  if (step == s.shownStep) return;
  s.shownStep = step;
  if (SdlVideo()) ShowOnSdl();
}

// Makes the same walk as AdvancePointerAnimation but returns what is left of the step: 30 ms into
// a 50 ms step gives 20. An animation with a single step never changes picture, so it counts as
// still.
uint32_t PointerAnimationDueMs(uint32_t nowMs) {
  CursorState& s = State();
  const auto it = s.animations.find(s.shown);
  if (it == s.animations.end() || it->second.steps.size() < 2 || it->second.cycleMs == 0) return UINT32_MAX;
  const Animation& a = it->second;
  uint32_t into = (nowMs - s.shownSinceMs) % a.cycleMs;
  for (const auto& step : a.steps) {
    const auto length = static_cast<uint32_t>(step.durationMs);
    if (into < length) return length - into;
    into -= length;
  }
  return 1;
}

int ShownPointerFrame() {
  CursorState& s = State();
  const auto it = s.animations.find(s.shown);
  if (it == s.animations.end()) return 0;
  return it->second.steps[static_cast<size_t>(s.shownStep)].frame;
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

// The table entry is erased before the shown cursor is replaced, and both maps lose the handle
// together.
void DestroyPointerCursor(int handle) {
  CursorState& s = State();
  if (handle == 0 || handle == kArrowHandle) return;
  if (s.images.erase(handle) == 0) return;
  s.animations.erase(handle);
  // A destroyed cursor cannot stay on show.
  if (s.shown == handle) ShowPointerCursor(0);
  if (s.classCursor == handle) s.classCursor = 0;
}

// For an animated cursor this gives the frame of its first step, whatever is on show. A null `out`
// makes it a plain test for existence.
bool PointerCursorOf(int handle, PointerCursorImage* out) {
  const auto it = State().images.find(handle);
  if (it == State().images.end()) return false;
  if (out != nullptr) *out = it->second;
  return true;
}

void ShowPointerCursor(int handle) {
  CursorState& s = State();
  // An unknown handle hides the pointer instead of keeping the earlier cursor.
  if (handle != 0 && !s.images.contains(handle)) handle = 0;
  s.shown = handle;
  // Animation times are measured from here, so the `nowMs` given to the animation functions must
  // come from the same clock.
  s.shownSinceMs = NowMs();
  s.shownStep = 0;
  if (SdlVideo()) ShowOnSdl();
}

int ShownPointerCursor() { return State().shown; }

// Only recorded here; the shown cursor does not change. An unknown handle clears the default.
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
  // Has to run before the state is replaced, which would lose the pointer to the SDL cursor.
  // Handle numbers start over at 2, so handles kept from before must not be used again.
  FreeSdlShown();
  State() = CursorState{};
}

}  // namespace emaki::platform
