#!/usr/bin/env bash
# A page that waits, on a virtual X display: while nothing comes the program
# reads the X connection only now and then (it looks whether anything
# waits on it instead), and the pointer moved after the wait still reaches
# the game on the next frames. The game paints the screen in a colour that
# says %MouseX (blue and green: x + 256) and redraws only when it moved.
# Usage: idle_pump_check.sh PROGRAM WORK_DIR. Exits 77 (skipped) when no X
# server can be started here.
set -u
program=$1
work=$2
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0

game="$work/source"
mkdir -p "$game/Script"
printf '%s\n' ':start' 'SMake 9, 800, 600, 0' 'CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0' 'CShow 0, 1' '@100 = -1' \
  ':loop' 'If %MouseX == @100, "same"' '@100 = %MouseX' 'SFillR 9, 0, 0, 800, 600, 0xFF000000 + %MouseX + 256' \
  'RedrawAll' ':same' 'Wait 1' 'Jump "loop"' >"$game/Script/_system.qbs"

screen_launch "$program" "$game"
# The program puts the pointer at the centre as it starts: 400 + 256 = 0x290.
wait_shows "the game's first frame" 10 10 "0,2,144"
sleep 0.5
xdotool mousemove 100 100
# 100 + 256 = 0x164
wait_shows "the pointer moved" 10 10 "0,1,100"
sleep 1.5

rm -f "$work/calls.txt"
if command -v strace >/dev/null 2>&1; then
  timeout -s INT 3 strace -f -c -e trace=recvmsg,recvfrom,read -o "$work/calls.txt" -p $pid 2>/dev/null
fi
if [ -s "$work/calls.txt" ]; then
  reads=$(awk '$NF ~ /^(recvmsg|recvfrom|read)$/ { n += $4 } END { print n + 0 }' "$work/calls.txt")
  # Without the look at the connection a waiting page read it (and the
  # devices) several times a frame: over 1500 reads in three seconds.
  echo "reads in three seconds of waiting: $reads"
  [ "$reads" -le 300 ] || screen_fail "the waiting page read its connections $reads times in three seconds"
  echo "seen: the waiting page seldom reads its connections"
else
  echo "(strace could not watch the program here: the reads are not counted)"
fi

xdotool mousemove 300 300
# 300 + 256 = 0x22C
wait_shows "the pointer moved after the wait" 10 10 "0,2,44"
xdotool mousemove 500 300
wait_shows "and again" 10 10 "0,2,244"
echo "passed"
