// The beside actions of EMAKI_BESIDE: one thing done beside the game at a
// chosen page start or tick (a save, a load, a rewind round trip, a display
// re-creation, a lost sound device), without the game knowing.
#pragma once

#include <string>

namespace emaki {

// "<action>@page:<n>" or "<action>@tick:<n>", where action is one of
// save:<slot> (and the game ends, as a player who saves and quits),
// load:<slot>, ring, fullscreen, alt-enter, display-lost, sound-lost,
// sound-gone (lost for good); or slow-reads:<ms> alone. A load or ring may
// end in "+call:<file>:<label>": the ILoadCall the game's own load screen
// asks before its load, so that the game makes again what it makes there. False (and one
// line on stderr) for anything else; empty: nothing.
bool ConfigureBesideAction(const std::string& spec);
// A page start: an action due at it is carried out at the next tick.
void NoteBesidePageStart();
// Once a tick before the scripts run: carries out an action that has come due.
void StepBesideAction();
// An action still to come, or the mode switch back of an Alt+Enter.
bool BesideActionPending();
void ResetBesideAction();

}  // namespace emaki
