#!/usr/bin/env bash
# Plays the sample's save screen in a virtual X display, in a small game of
# its own around the sample's saveload script: a room with a page begun on
# it, then, after a click, the save screen. Checks the panel with four
# empty slots, then, after a click on slot 1, that slot's thumbnail of the
# room (the wall and the blue square, each the average of a plain area) and
# its date, and the room again after the right button.
# Usage: sample_save_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# The room: a brown wall and a blue square, kept across loads; a page
# begins on it once it has been shown, so its thumbnail is the room. The
# save screen opens at a click.
part_game "$sample" saveload <<'GAME'
IFileSet 0, "_system.qbs"
IPageInit
ScrSnap 0, 1001
ISSurfSet 9
ISSurfSet 8
ISChrSet 0
ISChrSet 31
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
SMake 8, 100, 100, 0
SFillR 8, 0, 0, 100, 100, 0xFF3060A0
CMake 31, 8, 0, 0, 100, 100, 350, 250, 0, 35
CShow 31, 1
Wait 1
RedrawWait
IPageStart 1
:room
Wait 1
KeyJump 0x10, 0, "saves"
Jump "room"
:saves
ExtCall "saveload", "save"
Jump "room"
:reload
Return
GAME

screen_launch "$program" "$game"
wait_shows "the room" 20 100 "128,96,64" 400 300 "48,96,160"
xdotool mousemove 790 590 click 1
# The panel's frame and inside, slot 1's box and its empty thumbnail, the
# close button's face.
wait_shows "the save screen" 120 40 "230,230,255" 679 559 "230,230,255" 125 45 "20,30,60" \
  136 92 "90,110,160" 140 96 "40,60,100" 150 110 "60,60,70" 548 549 "40,60,100"
# An empty slot's words are shorter than a date: nothing where its seconds go.
[ "$(white_pixels 64x24+456+152)" -eq 0 ] || screen_fail "slot 1 is not empty at first"
cp "$work/shot.png" "$work/empty-slots.png"
xdotool mousemove 400 150 click 1
# Slot 1 shows the room as the page began: at (142, 97), its 120 x 90
# picture of the screen; its pixel (5, 5) averages wall, (60, 45) the
# square. The ring marks the slot under the mouse.
wait_shows "slot 1's thumbnail" 147 102 "128,96,64" 202 142 "48,96,160" 261 186 "128,96,64" \
  136 92 "255,192,64" 150 216 "60,60,70"
wait_white "slot 1's date" 64x24+456+152 -gt 20 80
cp "$work/shot.png" "$work/save-screen.png"
xdotool click 3
wait_shows "the room again" 120 40 "128,96,64" 202 142 "128,96,64" 400 300 "48,96,160" 600 540 "128,96,64"
screen_close_expect 32
