#!/usr/bin/env bash
# A name-entry field in a virtual X display: a small game (name_entry_game.sh,
# its script compiled by qbsc) opens a text-input field; a name typed with
# xdotool shows in the field, Return confirms it and the game marks that
# with a green square, and a request to end closes it with status 32.
# Xvfb has no input method, so the text arrives committed, as SDL's text
# input events of the typed keys; compose_screen_check.sh shows a
# composition through a driver that stands in for the input method.
# Usage: name_entry_screen.sh PROGRAM QBSC WORK_DIR. Exits 77 (skipped) when
# no X server can be started here.
set -u
program=$1
qbsc=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
source "$(dirname "$0")/name_entry_game.sh"
screen_enter "$work" "$@"

name_entry_game "$qbsc"
screen_launch "$program" "$game"

# The background, and an empty field over it.
wait_shows "the game's background" 50 50 "32,48,64" 400 220 "32,48,64"
screen_shot
[ "$(white_pixels 480x48+100+200)" -eq 0 ] || screen_fail "the empty field shows text"

# Keys go to the window under the pointer; a click there first.
xdotool mousemove 400 300 click 1
sleep 0.5
xdotool type --delay 80 "Emaki"
wait_white "letters in the field" 480x48+100+200 -gt 100
# The last letters may still be on their way.
sleep 1
screen_shot
typed=$(white_pixels 480x48+100+200)
# Five half-width letters of 12 pixels: nothing right of them.
[ "$(white_pixels 400x48+170+200)" -eq 0 ] || screen_fail "text beyond the five letters"
echo "seen: the typed name in the field"
cp "$work/shot.png" "$work/typed.png"

sleep 0.5
xdotool key Return
wait_shows "the name confirmed" 50 50 "0,192,0"
screen_shot
[ "$(white_pixels 480x48+100+200)" -eq "$typed" ] || screen_fail "the field changed when the name was confirmed"
echo "seen: the field keeps the name"

screen_close_expect 32
