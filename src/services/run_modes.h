// The engine's mode word RunModeFlags (replay, skip, auto, key-swallow
// requests, stop switches), GlobalPageMode, and the script rows of the
// choices, read marks and run modes. The input layer's skip and auto keys
// and the scripts change the word through SetRunModeFlags.
#pragma once

#include <cstdint>

namespace emaki {

// RunModeFlags bits (kRunModeReplay, 0x2, is the interpreter's).
inline constexpr uint32_t kRunModeSkipWhileHeld = 0x4;
inline constexpr uint32_t kRunModeReleaseFirst = 0x8;  // the starting key must go up first
inline constexpr uint32_t kRunModeSkipKeyWorks = 0x100;
inline constexpr uint32_t kRunModeSkipKeyLogic = 0x200;
inline constexpr uint32_t kRunModeSkipRequested = 0x400;
inline constexpr uint32_t kRunModeSkipActive = 0x800;
inline constexpr uint32_t kRunModeSwallowSkipKeys = 0x1000;
inline constexpr uint32_t kRunModeStopAtUnread = 0x20000;
inline constexpr uint32_t kRunModeStopAfterRead = 0x40000;
inline constexpr uint32_t kRunModeStopAtChoice = 0x200000;
inline constexpr uint32_t kRunModeAutoKeyWorks = 0x1000000;
inline constexpr uint32_t kRunModeAutoKeyLogic = 0x2000000;
inline constexpr uint32_t kRunModeAutoRequested = 0x4000000;
inline constexpr uint32_t kRunModeAutoActive = 0x8000000;
inline constexpr uint32_t kRunModeSwallowAutoKeys = 0x10000000;
inline constexpr uint32_t kRunModeAtStart = kRunModeAutoKeyWorks | kRunModeSkipKeyWorks;

// Nonzero asks the frame pacer for fast mode.
int& FastModeFlag();

// Page flags ORed into every page's flags at page start (IGblPageMode).
int32_t& GlobalPageMode();

// Operation 1 ors the bits in, 2 clears them, any other sets the word; auto
// mode brings its running bit, skip mode its skipping bit, and the call that
// turns either on the key-release bit; a mode left off loses its pending
// end request.
void SetRunModeFlags(uint32_t bits, int operation);

// Skip and auto requested and active cleared (IPageReset, a restored
// snapshot, a choice with the stop switch).
void EndSkipAndAuto();

// At a page start, a page end or a choice: a pending auto swallow clears
// the ninth MsgKeySet mask's buttons and ends auto, then a pending skip
// swallow clears the seventh mask's and ends skip.
void CarryOutSwallowRequests();

// Every command of the choices, read marks and run modes: ISkipGet,
// ISkipSet, IGblPageMode, ISelect, ISelStart, ISelEnd, ISelSet, IGblSelSet
// and IGblSelDel.
void BindRunModeCommands();

// The start state: RunModeFlags 0x1000100, no page mode, no fast mode. The
// read and choice marks stay: start-up has just read them from the global
// save.
void StartRunModes();
// The start state with no read or choice marks (tests).
void ResetRunModes();

}  // namespace emaki
