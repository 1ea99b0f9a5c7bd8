// The shell's process-wide words, in one place with a reset for tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "scene/frame_words.h"

namespace emaki {

struct ShellState {
  bool mainWindow = false;  // MainWindow: the one game window exists
  std::string appTitle;     // AppTitle (Shift-JIS), the built-in title at start
  int fullScreenFlag = 0;   // FullScreenFlag
  int appRunning = 0;       // AppRunning: the frame loop may run ticks
  int appClosing = 0;       // AppClosing
  int appActive = 0;        // AppActive: last activation reported
  int closeSequencePending = 1;
  int osVersionCode = 0;
  int unicodePaths = 0;
  int screenDepth = 0;
  int desktopWidth = 0;
  int desktopHeight = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  int modeSwitching = 0;  // ModeSwitching: from a switch until its 0x500 is handled
  int quitPosted = 0;     // PostQuitMessage was called
  bool skipWindowShow = false;
  std::map<int, std::string> appInfoText;  // application info texts by key
  std::map<int, int32_t> appInfoInt;       // and ints
};

ShellState& Shell();

// Words the frame step shares with the modules above it (the redraw
// request and the presented mark are the composition's).
int& EndTicksEarly();
int& FrameTickCount();

void ResetShellState();

}  // namespace emaki
