/*
 * Holds the one frame clock switch, off until it is set.
 */
#include "seams/frame_clock.h"

namespace emaki {

namespace {

bool g_frameClock = false;

}  // namespace

void UseFrameClock(bool on) { g_frameClock = on; }
bool FrameClockOn() { return g_frameClock; }

}  // namespace emaki
