#include "scene/cursor_layer.h"

#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "display/surface_copy.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "scene/scene_hooks.h"

namespace emaki {
namespace {

struct CursorState {
  CursorAnimTableRecord table{};
  std::array<CursorAnimProgress, kCursorAnimCount> progress{};
  std::array<int32_t, kCursorSelectCount> select{};
  std::array<CursorSaveRecord, kCursorRoleCount> saves{};
  int drawn = 0;
  CursorInputs inputs{};
};

CursorState& State() {
  static CursorState state;
  return state;
}

struct CollectedCursor {
  CursorRole role;
  int32_t anim;
  int32_t x;
  int32_t y;
  Rect sheetRect;
  Rect screenRect;
};

// A cycle of frames that all last no time would never let go.
constexpr int kMaxTimelessFrames = kCursorFrameCount;

const CursorAnimFrame& FrameOf(int anim, int frame) { return State().table[anim][frame & (kCursorFrameCount - 1)]; }

// Negative durations make the timer grow; it stops at the end of the range.
int32_t SaturateTicks(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Steps the animation by this frame's ticks and gives the frame reached.
const CursorAnimFrame& AdvanceAnimation(int anim) {
  CursorAnimProgress& progress = State().progress[anim];
  progress.timerTicks = SaturateTicks(int64_t{progress.timerTicks} + State().inputs.frameTickCount);
  int timeless = 0;
  for (;;) {
    const CursorAnimFrame& frame = FrameOf(anim, progress.frame);
    if (progress.timerTicks < frame.durationTicks) break;
    // A negative duration is taken off like any other: the timer gains it.
    if (frame.durationTicks <= 0) {
      if (++timeless > kMaxTimelessFrames) break;
    } else {
      timeless = 0;
    }
    progress.timerTicks = SaturateTicks(int64_t{progress.timerTicks} - frame.durationTicks);
    progress.frame = (progress.frame + frame.step + 1) & (kCursorFrameCount - 1);
  }
  return FrameOf(anim, progress.frame);
}

bool CursorSurfacesExist() { return SurfaceSlot(kCursorSheetSlot) && SurfaceSlot(kCursorSaveSlot); }

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool AnimNumberValid(int32_t anim) { return anim >= 0 && anim < kCursorAnimCount; }

void Collect(CollectedCursor* cursors, int& count, CursorRole role, int32_t anim, int32_t x, int32_t y) {
  if (!AnimNumberValid(anim)) return;
  const CursorAnimFrame& frame = AdvanceAnimation(anim);
  const int32_t left = x - frame.hotSpotX;
  const int32_t top = y - frame.hotSpotY;
  cursors[count++] = {role,
                      anim,
                      x,
                      y,
                      {frame.sheetX, frame.sheetY, frame.sheetX + frame.width, frame.sheetY + frame.height},
                      {left, top, left + frame.width, top + frame.height}};
  State().drawn = 1;
}

void RestoreOldCursors(int force) {
  for (CursorSaveRecord& save : State().saves) {
    if (save.sourceSlot <= 0) continue;
    if (!force) {
      CopySurfaceRect(save.sourceSlot, save.sourceRect, save.destSlot, save.destRect, kNoColourKey);
      AppendDirtyRect(save.destRect);
    }
    save.sourceSlot = 0;
  }
}

}  // namespace

CursorAnimTableRecord& CursorAnimTable() { return State().table; }
std::array<CursorAnimProgress, kCursorAnimCount>& CursorAnimState() { return State().progress; }
std::array<int32_t, kCursorSelectCount>& CursorAnimSelect() { return State().select; }
std::array<CursorSaveRecord, kCursorRoleCount>& CursorSaveRecords() { return State().saves; }
int& CursorDrawnFlag() { return State().drawn; }
CursorInputs& CursorPassInputs() { return State().inputs; }

int DrawCursorLayer(int force) {
  const SceneHooks& hooks = SceneHooksTable();
  const CursorInputs& in = State().inputs;
  if (NoDrawFlag()) {
    if (in.cursorFileHandle != 0 && hooks.updateCursor) hooks.updateCursor();
    return 0;
  }
  RestoreOldCursors(force);

  CollectedCursor cursors[kCursorRoleCount];
  int count = 0;
  WaitMarkRequest mark{};
  // Only the first waiting window counts, even when its mark is hidden.
  if (hooks.firstWaitingMark && hooks.firstWaitingMark(mark) && ((in.cursorHideWord >> 8) & 0xFF) == 0 &&
      in.messageHideState == 0 && CursorSurfacesExist() && mark.kind >= 0 && mark.kind + 1 < kCursorSelectCount) {
    Collect(cursors, count, kMarkCursor, State().select[mark.kind + 1], mark.x, mark.y);
  }
  if (in.cursorFileHandle != 0) {
    if (hooks.updateCursor) hooks.updateCursor();
  } else {
    const bool shown = in.cursorShown != 0 && (in.cursorHideWord & 0xFF) == 0 && (in.messageHideState & 0xFF) == 0;
    if ((in.cursorForced != 0 || shown) && CursorSurfacesExist()) {
      Collect(cursors, count, kMouseCursor, State().select[0], in.cursorX, in.cursorY);
    }
  }

  if (count == 0) {
    // The last image goes only with a redraw of the whole page.
    if (State().drawn) RequestNextFrameRedraw();
    State().drawn = 0;
    return 0;
  }
  // Every save before any draw: neither background may hold the other cursor.
  for (int i = 0; i < count; ++i) {
    const CollectedCursor& c = cursors[i];
    State().saves[c.role] = {kCursorSaveSlot, c.sheetRect,      kCursorPageSlot,
                             c.screenRect,    kCursorSheetSlot, c.sheetRect};
    CopySurfaceRect(kCursorPageSlot, c.screenRect, kCursorSaveSlot, c.sheetRect, kNoColourKey);
  }
  // Both cursors on the same sheet frame share one save area, and the
  // second save overwrote the first: the first cursor's place can only be
  // cleaned by redrawing the page.
  if (count == 2 && Overlap(cursors[0].sheetRect, cursors[1].sheetRect)) {
    State().saves[cursors[0].role].sourceSlot = 0;
    RequestNextFrameRedraw();
  }
  for (int i = 0; i < count; ++i) {
    const CollectedCursor& c = cursors[i];
    CopySurfaceRect(kCursorSheetSlot, c.sheetRect, kCursorPageSlot, c.screenRect, kCursorSheetKey);
    AppendDirtyRect(c.screenRect);
  }
  return 1;
}

void ResetCursorLayer() { State() = CursorState{}; }

}  // namespace emaki
