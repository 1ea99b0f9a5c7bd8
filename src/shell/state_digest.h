// The state digest: when EMAKI_DIGEST names a file, the program appends to
// it, at every recorded page start and at its end, the state a script can
// read back, one "page=<n> tick=<t> field=value" line per field, so that
// two plays of one game can be compared line by line. And the beside
// actions of EMAKI_BESIDE: one thing done beside the game at a chosen page
// start or tick (a save, a load, a rewind round trip, a display
// re-creation, a lost sound device), without the game knowing. Both do
// nothing unless asked.
#pragma once

#include <cstdint>
#include <string>

namespace emaki {

// Empty: no digest.
void ConfigureStateDigest(const std::string& path);
bool StateDigestOn();
// A page start (IPageStart recorded its snapshot): one record.
void NotePageStartForDigest();
// The program ends: the last record.
void WriteEndDigest();

// "<action>@page:<n>" or "<action>@tick:<n>", where action is one of
// save:<slot> (and the game ends, as a player who saves and quits),
// load:<slot>, ring, fullscreen, alt-enter, display-lost, sound-lost,
// sound-gone (lost for good); or slow-reads:<ms> alone. A load or ring may
// end in "+call:<file>:<label>": the ILoadCall the game's own load screen
// asks before its load, so that the game makes again what it makes there. False (and one
// line on stderr) for anything else; empty: nothing.
bool ConfigureBesideAction(const std::string& spec);
// Once a tick before the scripts run: counts the tick and carries out an
// action that has come due.
void StepBesideActions();
// A beside action, player's actions or a tick bound wait for a tick to come:
// every tick must run.
bool TickBoundWorkOn();
// Ticks that passed without running (the loop slept on a page that could
// not change): counted as StepBesideActions counts a tick.
void CountPassedTicks(int64_t ticks);

// The player's actions of EMAKI_INPUT: a file of lines
//   <page> <tick> key-down <code> | key-up <code> | move <x> <y>
//                 | button-down <button> <x> <y> | button-up <button> <x> <y>
// (key codes as keyboard_codes.h, buttons 0 left, 1 right, 2 middle; '#'
// starts a comment). <page> counts the page starts (0 before the first),
// <tick> the ticks since it; an action is queued as the platform queues a
// device event, at the end of its tick, so the game sees it in the next.
// A page start left before its actions came due drops them. A restore done
// beside the game (load, ring) enters its page again: the count goes back
// to that page and its actions play again from its start. False (and one
// line on stderr per line not understood) for a file not read whole.
bool ConfigureInputActions(const std::string& path);

// EMAKI_TICK_LIMIT: a play that runs past `ticks` ticks (0: no bound) says
// so on stderr and ends at once with kTickLimitStatus, so that a test play
// is bounded by its own progress rather than by the wall clock.
inline constexpr int kTickLimitStatus = 124;
void LimitTicks(int64_t ticks);

// Digest and action forgotten (tests and a second play in one process).
void ResetStateDigest();

}  // namespace emaki
