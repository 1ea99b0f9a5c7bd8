// The display: the screen mode, the primary image (slot 1000), the two
// 32-bit pages (1001, 1002), and the present of the drawing page onto the
// screen, shifted by the screen shake with black bands. There is no device
// surface memory on this port: every surface is plain memory and the
// primary reaches the window through the platform's streaming texture, so
// the flip chain and the GDI intermediate surface (1003) are never made.
#pragma once

#include <cstdint>
#include <vector>

#include "display/surface/surface_table.h"

namespace emaki {

enum DisplayFlagBits : uint32_t {
  kDisplayFullScreen = 0x4,
  kDisplayFlipChain = 0x8,  // never set here: a memory primary cannot fail
  kDisplayEmulationOnly = 0x100,
};

struct ScreenShake {
  int32_t x;
  int32_t y;
};

struct DisplayModeRecord {
  int32_t width;
  int32_t height;
  int32_t refreshRate;
  int32_t bitsPerPixel;
};

// Main-thread words the frame step, the pacer and the mode switches use.
ScreenShake& ScreenOffset();
int& NoDrawFlag();
int& DisplayLost();
int& WaitVerticalBlank();  // 1 at start
int& DisplayRecreating();
int SurfacesSaved();
uint32_t DisplayFlags();
// Width, height and depth of the mode in force.
DisplayModeRecord CurrentDisplayMode();
const std::vector<DisplayModeRecord>& DisplayModeList();

// The game window must exist (platform::CreateGameWindow). 1 when all of
// it succeeds.
int CreateDisplay(int width, int height, int depth, uint32_t flags);
int ReleaseDisplay();
int CreateDirectDraw(uint32_t flags);
int EnterDisplayMode(int width, int height, int depth);
// Index of the first listed mode of that size and depth, or -2.
int FindDisplayMode(int width, int height, int depth);
int CreatePrimarySurface(int width, int height);
int CreatePages(int width, int height);

// Around a mode switch: every surface into heap backups (loader paused),
// the display made again, the surfaces back (loader resumed). The drawing
// page keeps its picture; the second page starts blank.
int SaveSurfaces();
int RebuildDisplay(int width, int height, int depth, uint32_t flags);
int RestoreSurfaces();
int ResetDisplay(int width, int height, int depth, uint32_t flags);

// Presents page 1001 + page whole (rects null) or the union of `count`
// rectangles, shifted by ScreenOffset. 0 while NoDrawFlag is set (nothing
// else happens) or on failure (DisplayLost set); else 1.
int PresentFrame(int page, const Rect* rects, int count);

// The empty hook at the common exit of a full-screen run.
int ModeSwitchHook();

// Display released, every word back to its start value (tests).
void ResetDisplayState();

}  // namespace emaki
