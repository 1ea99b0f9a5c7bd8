#!/usr/bin/env bash
# Plays the popup menus' game (made by the popup_game tool) in a virtual X
# display: the title menu stands where its script placed it with the menu
# pictures' colours, the item under the mouse lights, a click chooses it and
# the menu goes; a request to end from outside opens the game's quit menu,
# whose first item ends the game with status 32.
# Usage: popup_screen_check.sh PROGRAM POPUP_GAME_TOOL WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
tool=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
"$tool" "$work/made" || { echo "FAILED: popup_game could not write the game"; exit 1; }
screen_launch "$program" "$work/made"

# The colours and places of tests/support/popup_game.h.
backdrop="90,30,30"
frame="40,60,200"
first="200,200,40"
second="40,180,180"
first_lit="250,120,20"
second_lit="240,40,240"

# The title menu's frame at (300, 240), 200 x 120, its items at (320, 260)
# and (320, 310), 160 x 40; the backdrop just outside.
wait_shows "title menu where the script placed it" \
  300 240 "$frame" 499 359 "$frame" 299 240 "$backdrop" 500 359 "$backdrop" 300 360 "$backdrop" \
  320 260 "$first" 479 299 "$first" 320 310 "$second" 479 349 "$second" 319 310 "$frame"
xdotool mousemove 400 330
wait_shows "the item under the mouse lit" 320 310 "$second_lit" 479 349 "$second_lit" 320 260 "$first"
xdotool click 1
wait_shows "the menu gone once chosen" 300 240 "$backdrop" 400 330 "$backdrop"

# The close box's way: the quit menu at (150, 100), Yes at (170, 120).
kill -TERM $pid
wait_shows "quit menu" 150 100 "$frame" 349 219 "$frame" 149 100 "$backdrop" 170 120 "$first" 170 170 "$second"
xdotool mousemove 250 140
wait_shows "Yes lit" 170 120 "$first_lit"
xdotool click 1
wait $pid
status=$?
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
echo "seen: Yes ended the game with status 32"
