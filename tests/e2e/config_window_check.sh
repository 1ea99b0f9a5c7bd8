#!/usr/bin/env bash
# Plays the configuration-window game (compiled and packed by the build) in
# a virtual X display: the panel with its volume bar and switch shows; a
# click on the slider's track moves the bar, a click on the switch lights it;
# a request to end closes it with status 32.
# Usage: config_window_check.sh PROGRAM GAME_DIR WORK_DIR. Exits 77 (skipped)
# when no X server can be started here.
set -u
program=$1
game=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
screen_launch "$program" "$game"

# The panel, the bar at 60 % over its track, the switch off.
wait_shows "configuration window" 200 210 "128,128,128" 350 255 "255,255,255" 450 255 "64,64,64" \
  330 335 "80,80,80" 275 260 "192,48,48" 525 260 "48,192,48"
cp "$work/shot.png" "$work/window.png"

# 160 pixels into the track: the bar reaches past 450.
xdotool mousemove 460 258 click 1
wait_shows "the bar at 80 %" 450 255 "255,255,255" 470 255 "64,64,64"

# The switch lights when it is on.
xdotool mousemove 330 335 click 1
wait_shows "the switch on" 330 335 "255,208,0"
cp "$work/shot.png" "$work/changed.png"

screen_close_expect 32
