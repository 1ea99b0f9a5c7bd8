#!/usr/bin/env bash
# Plays the sample in a virtual X display to its choice with skip on (E),
# then ends skip the way a player does: Return held with the pointer on an
# answer answers and ends skip there, and the second page waits for the
# player with the skip button blue; the quit menu's yes ends the game.
# Usage: sample_skip_end_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR.
# Exits 77 (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
screen_launch "$program" "$sample"
rm -f "$work/game/KZ7V_gbl.dat"

item_bar="60,70,130"
skip_on="60,140,90"
skip_off="60,80,150"

xdotool mousemove 20 20
wait_shows "title menu" 300 375 "230,230,255" 320 395 "$item_bar"
xdotool mousemove 400 415
wait_shows "the title menu's start lit" 320 395 "200,140,50"
xdotool click 1
wait_shows "name entry" 150 340 "230,230,255" 152 342 "30,40,90"
xdotool key Return
wait_shows "room" 100 100 "189,167,130" 600 150 "150,200,240"
xdotool mousemove 400 300
wait_white "the first page typed to its end" 24x30+304+485 -gt 5 240

# E: skip passes the page to the choice and stays on there.
xdotool key e
wait_white "the choice's second answer" 264x24+64+524 -gt 100
wait_shows "skip on at the choice" 512 561 "$skip_on"
sleep 1
shows 512 561 "$skip_on" || screen_fail "skip went off at the choice by itself: $last_seen"

# Return held on the first answer, then let go: the answer is taken, and
# skip ends with the second page, which types and waits.
xdotool mousemove 200 500
wait_shows "the choice's first answer lit" 58 486 "128,96,32"
xdotool keydown Return
sleep 0.3
xdotool keyup Return
xdotool mousemove 400 300
wait_white "second page" 460x40+40+450 -gt 50
wait_shows "skip off on the second page" 512 561 "$skip_off"
sleep 2
wait_white "the second page still waiting" 460x40+40+450 -gt 50 4
shows 512 561 "$skip_off" || screen_fail "skip came back on: $last_seen"

# The quit menu over the page, and yes.
kill -TERM $pid
wait_shows "the quit menu" 300 240 "230,230,255"
xdotool mousemove 400 280
wait_shows "the quit menu's yes lit" 320 260 "200,140,50"
xdotool click 1
wait $pid
status=$?
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
echo "seen: yes ended the game with status 32"
