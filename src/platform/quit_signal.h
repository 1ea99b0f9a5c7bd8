// Ends asked from outside the window. SIGTERM and SIGINT (a desktop log-out
// sends the first) only set a flag; the event pump turns it into the same
// quit request as the window system's, so the game closes as a close would.
#pragma once

namespace emaki::platform {

// Installs the handlers for SIGTERM and SIGINT; the SDL backend does this
// at start-up, before SDL would install its own.
void InstallQuitSignals();
// A signal came and the pump has not taken it yet.
bool QuitSignalled();
// Takes one signal: true once per signal (two at most are kept).
bool TakeQuitSignal();
// The signals not taken yet.
int PendingQuitSignals();

// Whether an end is waiting to be handled: a signal, or (SDL backend) a quit
// or window close event in the queue. Cheap enough for the interpreter to
// ask every so many statements; it leaves the queue as it was.
bool QuitAsked();

}  // namespace emaki::platform
