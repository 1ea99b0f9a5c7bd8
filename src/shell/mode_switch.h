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

// A screen that cannot show the whole window with its frame would hide the
// game's lower part below its edge: the game starts in full screen there,
// scaled to fit, and says so once. Global flag 21 shows that full screen
// while the game runs, but is not stored as the player's choice. Called on
// the created window before the display opens.
void StartFullScreenWhereWindowDoesNotFit();

// The custom cursor and its position as a switch saved them.
const std::string& SavedCursorFile();
CursorPosition SavedCursorPos();

void ResetModeSwitch();

}  // namespace emaki
