#!/usr/bin/env bash
# The popup game's quit menu (menu 1, modal, denying the menus above it
# nothing) answered with the keyboard alone over the title menu (menu 2),
# under openbox in a virtual X display: a request to end from outside asks;
# Down lights Yes (the default) and leaves the title's items as they are,
# Down again No, Up Yes again; Return on No takes the question away and the
# title menu stays; asked again, Down and Return on Yes end the game with
# status 32. The pointer rests away from both menus, so only the keys light
# anything.
# Usage: popup_keys_screen_check.sh PROGRAM POPUP_GAME_TOOL WORK_DIR. Exits
# 77 (skipped) when no X server or no openbox is here.
set -u
program=$1
tool=$2
work=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ] && ! command -v openbox >/dev/null 2>&1; then
  echo "SKIPPED: openbox is missing"
  exit 77
fi
# Room for the window and its frame.
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
"$tool" "$work/made" || { echo "FAILED: popup_game could not write the game"; exit 1; }

start_wm openbox
screen_launch "$program" "$work/made"
trap 'screen_stop; kill $wm_pid 2>/dev/null' EXIT
picture_origin

# The colours and places of tests/support/popup_game.h: the quit menu's
# frame at (150, 100), Yes at (170, 120) and No at (170, 170); the title
# menu's frame at (300, 240), its items at (320, 260) and (320, 310).
backdrop="90,30,30"
frame="40,60,200"
first="200,200,40"
second="40,180,180"
first_lit="250,120,20"
second_lit="240,40,240"
title_unlit=$(at 300 240 $frame 320 260 $first 320 310 $second)
yes_lit=$(at 170 120 $first_lit 170 170 $second)
no_lit=$(at 170 120 $first 170 170 $second_lit)

rest_pointer
# shellcheck disable=SC2086
wait_shows "title menu" $title_unlit $(at 150 100 $backdrop)

ask() {
  rest_pointer
  kill -TERM "$pid"
  # shellcheck disable=SC2086
  wait_shows "the quit menu over the title, $1" $(at 150 100 $frame 170 120 $first 170 170 $second) $title_unlit
}

# shellcheck disable=SC2086
{
  ask "first"
  xdotool key Down
  wait_shows "Down: Yes lit, the title's items unlit" $yes_lit $title_unlit
  xdotool key Down
  wait_shows "Down again: No lit" $no_lit $title_unlit
  xdotool key Up
  wait_shows "Up: Yes lit again" $yes_lit $title_unlit
  xdotool key Down
  wait_shows "Down: No lit again" $no_lit $title_unlit
  xdotool key Return
  wait_shows "Return on No: the question gone, the title menu there" $(at 150 100 $backdrop) $title_unlit
}
sleep 1
kill -0 "$pid" 2>/dev/null || screen_fail "No ended the game"
echo "seen: No went back to the title"

ask "second"
xdotool key Down
# shellcheck disable=SC2086
wait_shows "Down: Yes lit, second time" $yes_lit $title_unlit
xdotool key Return
for _ in $(seq 1 "$(tries 80)"); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$pid" 2>/dev/null && screen_fail "Return on Yes did not end the game"
wait "$pid"
status=$?
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
echo "seen: Return on Yes ended the game with status 32"
