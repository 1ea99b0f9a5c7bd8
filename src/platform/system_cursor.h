// The pointer image the system draws over the game window: cursors made
// from pixels, animated cursors that the system plays by themselves, the
// system arrow, the one shown now and the window's default. Handles are small numbers, 0 meaning none. The null backend
// only records; the SDL backend also hands the shown cursor to SDL (a video driver without cursors keeps just the
// record).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace emaki::platform {

inline constexpr int kMaxPointerCursorSize = 256;

struct PointerCursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  bool arrow = false;
  std::vector<uint32_t> pixels;  // bytes B, G, R, A; top row first
};

// 0 when the size is outside 1..256 or the hot spot outside the image.
int CreatePointerCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY);
// One step of an animated cursor: which frame, and for how long.
struct PointerAnimationStep {
  int frame = 0;
  int durationMs = 0;
};
// 0 when a frame is not a valid image (as above), a step names no frame, or
// there are no steps. The cursor loops through its steps while it is shown,
// starting over each time it is shown anew.
int CreateAnimatedPointerCursor(std::span<const PointerCursorImage> frames,
                                std::span<const PointerAnimationStep> steps);
// Moves a shown animated cursor to the step its time has reached; called
// with each turn of the event pump.
void AdvancePointerAnimation(uint32_t nowMs);
// Milliseconds from `nowMs` until the shown cursor's next step; UINT32_MAX
// for a still cursor or none.
uint32_t PointerAnimationDueMs(uint32_t nowMs);
// The frame the shown cursor displays now: 0 for a still cursor or none.
int ShownPointerFrame();

// The system arrow: one handle for the whole run, never destroyed.
int ArrowPointerCursor();
// The arrow, 0 and unknown handles are ignored.
void DestroyPointerCursor(int handle);
bool PointerCursorOf(int handle, PointerCursorImage* out);

// What the system draws over the window now; 0 hides the pointer.
void ShowPointerCursor(int handle);
int ShownPointerCursor();
// The window's own cursor, drawn where the game sets none.
void SetWindowClassCursor(int handle);
int WindowClassCursor();

// Tests: cursors made by CreatePointerCursor and not destroyed.
int LivePointerCursorCount();
// Every cursor destroyed, nothing shown; before SDL is shut down too.
void ResetPointerCursors();

}  // namespace emaki::platform
