// The process-wide words the composition reads and the rest of the engine
// writes: the redraw request, the overlay switch, the presented mark.
#pragma once

namespace emaki {

// 1 asks the next composition to redraw every object.
int& FullRedrawRequest();
// 1 while the overlay layers are off (kind 2 drawn with the normal layer).
int& OverlayOffFlag();
// Set at the end of every composition; the frame step clears it per tick.
int& FramePresentedFlag();

// A redraw raised during a composition after the list was built: it has to
// survive the end-of-frame clear, or it would never reach the normal layer.
void RequestNextFrameRedraw();
// The end-of-frame rule: the request is cleared unless it was raised for the
// next frame.
void EndFrameRedrawRequest();

void ResetFrameWords();

}  // namespace emaki
