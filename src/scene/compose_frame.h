// One frame's composition, called by the frame step after the logic ticks:
// build and sort the list, draw the normal, overlay and cursor passes, clear
// the changed marks, and present what changed.
#pragma once

namespace emaki {

enum class PresentKind { kNothing, kWholePage, kDirtyRects };

// What the passes drew decides the present.
PresentKind ChoosePresent(int normal, int overlay, int cursor, int dirtyCount);

// What the passes drew.
struct ComposedLayers {
  int normal = 0;
  int overlay = 0;
  int cursor = 0;
};

// Build, sort and draw every pass onto the back page and clear the changed
// marks, presenting nothing (the frame and the thumbnail's refresh). When
// no redraw is asked and no listed object changed only the cursor pass runs.
ComposedLayers DrawFrameLayers();
// How many frames built and drew the draw list since the start.
int DrawListPasses();

// The whole sequence, once per frame while the application runs, after
// the frame step has set CursorPassInputs().frameTickCount; what was
// presented. FramePresentedFlag ends at 1 whatever was presented.
PresentKind ComposeFrame();

// Every scene table back to its start (tests).
void ResetScene();

}  // namespace emaki
