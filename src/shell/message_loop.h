// The message loop: one window message per turn, then a frame when one is
// due, paced by the frame pacer.
#pragma once

namespace emaki {

// Status of a normal end: the quit message arrived.
inline constexpr int kStatusNormalEnd = 0x6820;
// The quit message after a script fault stopped the scripts (a broken call
// stack): releases what a normal end releases; the process exits with 33.
inline constexpr int kStatusScriptFault = 0x6821;

// Handles one queued or platform message; false when the quit message
// ends the loop.
bool HandleOneMessage();
// One turn: a message, then a frame or a sleep. False when the loop ends.
bool RunLoopTurn();
// Until the quit message; LoopEndStatus.
int RunMessageLoop();
// The status of a loop that has ended: kStatusScriptFault when a script
// fault stopped the scripts, else kStatusNormalEnd.
int LoopEndStatus();

}  // namespace emaki
