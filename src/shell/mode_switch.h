// Switching between a window and full screen, and re-creating a lost
// display: surfaces, input devices, the stream players' window and the
// cursor are carried across. A switch ends with the kModeSwitchDone message.
#pragma once

#include <string>

#include "input/buttons.h"

namespace emaki {

int SwitchToWindowed();
int SwitchToFullScreen();
int RecreateDisplay();

// The custom cursor and its position as a switch saved them.
const std::string& SavedCursorFile();
CursorPosition SavedCursorPos();

void ResetModeSwitch();

}  // namespace emaki
