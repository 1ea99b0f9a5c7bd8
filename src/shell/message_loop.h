// The message loop: one window message per turn, then a frame when one is
// due, paced by the frame pacer.
#pragma once

#include <cstdint>

namespace emaki {

// A page that cannot change until an input or window event (every per-tick
// service says so after a frame) sleeps until one comes, waking at most
// every kIdleWakeMs to pump (hot-plugged devices, a sound device gone, as
// the pump looks a few times a second) and for the system's animated
// pointer; the frames it slept through count as run (their ticks, the
// pacer). Six frame periods, so the wakes fall on frame times. On by
// default; off, every frame runs.
inline constexpr uint32_t kIdleWakeMs = 6 * 16;
void AllowIdleSleep(bool on);
// The loop sleeps on such a page now.
bool LoopIdle();
// Awake (tests, a second play in one process); the switch stays.
void ResetIdleWait();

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
