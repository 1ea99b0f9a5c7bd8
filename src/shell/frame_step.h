// The frame step: up to the asked number of logic ticks (input, popups,
// scripts, control windows, particles, motions), then one composition and
// present. Also where the program notices it must end, re-creates a lost
// display and runs the input quiet period.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

// The quiet period after start, activation or a screen switch: one second
// of ticks with all button state cleared.
inline constexpr int kCatchUpTicks = 1000 / 16;
// Script register 10: 1 asks the program to end at the next tick.
inline constexpr int kRegisterQuitRequest = 10;

struct FrameStepState {
  int catchUpCounter = 0;  // CatchUpCounter
  int catchUpRequest = 1;  // CatchUpRequest
  int wasActive = 1;       // WasActive
};

FrameStepState& FrameStep();

// 0 after a normal frame, 1 when the program is ending.
int StepFrame(int ticks);
// The game's time in ticks: those StepFrame ran, and those that passed
// without running while the loop slept on a page that could not change.
int64_t TicksRun();
int64_t TicksPassed();
// Ticks that passed without running: counted as if run.
void PassIdleTicks(int ticks);
// After StepFrame: its last tick ran every service, and each says that the
// next tick, with no input or window event, changes nothing a script reads
// and the frame after it draws nothing. Then the loop may sleep until an
// event comes.
bool FrameLeftPageIdle();

// One rectangle of the back page, or all of it, onto the screen.
void PresentRect(const Rect* rect);
void ResetFrameStep();

}  // namespace emaki
