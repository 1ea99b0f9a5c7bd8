#!/usr/bin/env bash
# Plays the sample's configuration screen in a virtual X display, in a
# small game of its own around the sample's config script and built files:
# a plain screen, then the configuration panel over it. Checks the panel
# with its sliders at their first values, a click on the music slider
# moving its bar, and the close button giving the screen back (the game
# then shows a square of its own).
# Usage: sample_config_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# A brown screen, the panel over it until it is closed, then a blue square
# that stays.
part_game "$sample" config <<'GAME'
ExtCall "config", "apply"
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
Wait 1
RedrawWait
ExtCall "config", "run"
SMake 8, 100, 100, 0
SFillR 8, 0, 0, 100, 100, 0xFF3060A0
CMake 31, 8, 0, 0, 100, 100, 50, 50, 0, 35
CShow 31, 1
:idle
Wait 1
Jump "idle"
GAME

screen_launch "$program" "$game"
# The frame and field, the text speed's bar to 52 steps (104 pixels) on its
# track, the music's full, the switch off (its knob left), the close button.
wait_shows "the configuration panel" 10 10 "128,96,64" 161 121 "230,230,255" 300 440 "30,40,90" \
  400 190 "96,160,224" 490 190 "64,72,104" 575 235 "96,160,224" 390 374 "200,200,208" 430 374 "64,72,104" \
  506 440 "60,76,140"
cp "$work/shot.png" "$work/config-window.png"

# 60 pixels into the music's track: its bar stops there.
xdotool mousemove 440 235 click 1
wait_shows "the music's bar moved" 430 235 "96,160,224" 450 235 "64,72,104" 575 235 "64,72,104"
cp "$work/shot.png" "$work/slider-moved.png"

# The close button: the panel goes, the screen beneath comes back and the
# game goes on after the call.
xdotool mousemove 560 450 click 1
wait_shows "the screen given back" 100 100 "48,96,160" 161 121 "128,96,64" 300 440 "128,96,64" \
  400 190 "128,96,64" 560 450 "128,96,64"
screen_close_expect 32
