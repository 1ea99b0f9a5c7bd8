// The player's actions of EMAKI_INPUT: a file of lines
//   <page> <tick> key-down <code> | key-up <code> | move <x> <y>
//                 | button-down <button> <x> <y> | button-up <button> <x> <y>
// (key codes as keyboard_codes.h, buttons 0 left, 1 right, 2 middle; '#'
// starts a comment). <page> counts the page starts (0 before the first),
// <tick> the ticks since it; an action is queued as the platform queues a
// device event, at the end of its tick, so the game sees it in the next.
// A page start left before its actions came due drops them. A restore done
// beside the game (load, ring) enters its page again: the count goes back
// to that page and its actions play again from its start.
#pragma once

#include <string>

namespace emaki {

// False (and one line on stderr per line not understood) for a file not
// read whole; empty: no actions.
bool ConfigureInputActions(const std::string& path);
// A page start: its actions play from the first.
void NoteInputPageStart();
// Once a tick: the actions due by now, queued where the platform queues
// device events.
void FeedInputActions();
// Actions still to come.
bool InputActionsPending();
void ResetInputActions();

}  // namespace emaki
