// The software cursors: the page-wait mark and the mouse cursor, drawn last
// onto the back page from the cursor sheet (998), with the pixels beneath
// kept in the save buffer (999) to be put back next frame.
#pragma once

#include <array>
#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

inline constexpr int kCursorSheetSlot = 998;
inline constexpr int kCursorSaveSlot = 999;
inline constexpr int kCursorPageSlot = 1004;  // the back page by its fixed name
inline constexpr int kCursorAnimCount = 8;
inline constexpr int kCursorFrameCount = 16;
inline constexpr int kCursorSelectCount = 8;  // 0 mouse, k + 1 mark kind k
inline constexpr uint32_t kCursorSheetKey = 0xFF00FF00;

struct CursorAnimFrame {
  int32_t durationTicks;
  int32_t step;  // added to the frame index beyond the usual 1
  int32_t sheetX;
  int32_t sheetY;
  int32_t width;
  int32_t height;
  int32_t hotSpotX;
  int32_t hotSpotY;
};

struct CursorAnimProgress {
  int32_t timerTicks;
  int32_t frame;
};

// What was saved under a cursor and where it goes back.
struct CursorSaveRecord {
  int32_t sourceSlot;  // 999; 0 = nothing kept
  Rect sourceRect;
  int32_t destSlot;
  Rect destRect;
  int32_t sheetSlot;
  Rect sheetRect;
};

// The mark and the mouse cursor keep separate records even when they share
// an animation, so neither save area is lost.
enum CursorRole : int { kMarkCursor = 0, kMouseCursor = 1, kCursorRoleCount = 2 };

using CursorAnimTableRecord = std::array<std::array<CursorAnimFrame, kCursorFrameCount>, kCursorAnimCount>;
CursorAnimTableRecord& CursorAnimTable();
std::array<CursorAnimProgress, kCursorAnimCount>& CursorAnimState();
std::array<int32_t, kCursorSelectCount>& CursorAnimSelect();
std::array<CursorSaveRecord, kCursorRoleCount>& CursorSaveRecords();
int& CursorDrawnFlag();

// The words of other modules this pass reads, filled by their owners.
struct CursorInputs {
  int32_t cursorFileHandle;  // nonzero: the system draws the mouse cursor
  int32_t cursorShown;
  int32_t cursorForced;
  uint32_t cursorHideWord;  // low byte: mouse cursor, second byte: mark
  uint32_t messageHideState;
  int32_t cursorX;
  int32_t cursorY;
  int32_t frameTickCount;  // ticks the frame step ran this frame
};
CursorInputs& CursorPassInputs();

// Force: the page was drawn anew this frame. 1 when a cursor was drawn.
int DrawCursorLayer(int force);

void ResetCursorLayer();

}  // namespace emaki
