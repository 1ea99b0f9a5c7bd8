// The frame clock of test plays (EMAKI_FRAME_CLOCK): every frame is one
// period after the last, runs one tick and waits for nothing: not the wall
// clock, and not the background loader, which has done all it may before
// each frame. Two plays of a game then tick alike under any load; sounds
// and movies still follow the wall clock.
#pragma once

namespace emaki {

void UseFrameClock(bool on);
bool FrameClockOn();

}  // namespace emaki
