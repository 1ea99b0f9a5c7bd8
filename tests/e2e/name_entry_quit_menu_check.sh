#!/usr/bin/env bash
# The sample's name field with its quit menu over it, in a virtual X
# display: letters typed while the menu stands are not the name's; after
# the menu's no the field types on. Checked by the blinking caret, 12
# pixels a letter from the field's start at x 160.
# Usage: name_entry_quit_menu_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
screen_launch "$program" "$sample"

# The quit menu's frame and its two bars; no is the cross at (400, 330).
quit_menu="300 240 230,230,255 320 260 60,70,130 320 310 60,70,130"
caret_after() { echo "$((160 + 12 * $1)) 350 255,255,255 $((161 + 12 * $1)) 365 255,255,255"; }

xdotool mousemove 20 20
wait_shows "title menu" 300 375 "230,230,255" 320 395 "60,70,130"
xdotool mousemove 400 415
wait_shows "the title menu's start lit" 320 395 "200,140,50"
xdotool click 1
wait_shows "name entry" 150 340 "230,230,255" 152 342 "30,40,90" 100 100 "0,0,0"
xdotool mousemove 20 20
# shellcheck disable=SC2046
wait_shows "the caret at the empty field's start" $(caret_after 0)
xdotool type --delay 80 "so"
# shellcheck disable=SC2046
wait_shows "the caret after so" $(caret_after 2)

# An end asked from outside opens the quit menu over the field.
kill -TERM "$pid"
wait_shows "the quit menu over the name field" $quit_menu
xdotool type --delay 80 "ra"
sleep 1
kill -0 "$pid" 2>/dev/null || screen_fail "the game ended at the quit menu"
xdotool mousemove 400 330 click 1
xdotool mousemove 20 20
# shellcheck disable=SC2046
wait_shows "no: the caret after so again" $(caret_after 2)
sleep 1
screen_shot
[ "$(white_pixels 240x24+186+346)" -eq 0 ] || screen_fail "the letters typed at the quit menu went into the field"
echo "seen: nothing typed at the quit menu in the field"
cp "$work/shot.png" "$work/after-menu.png"

xdotool type --delay 80 "ma"
# shellcheck disable=SC2046
wait_shows "the caret after soma" $(caret_after 4)
screen_shot
[ "$(white_pixels 240x24+212+346)" -eq 0 ] || screen_fail "text beyond the four letters"
echo "seen: the field types on after the menu"
screen_stop
