#!/usr/bin/env bash
# Plays the sample in a virtual X display and takes the display away under
# it: the program must end on its own, as it would when a player's session
# ends, and not hang with its sound threads.
# Usage: display_lost_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

screen_launch "$program" "$sample"
[ -n "$(window_caption)" ] || screen_fail "no window appeared"
sleep 1
kill "$SCREEN_SERVER_PID"
for _ in $(seq 1 "$(tries 200)"); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && screen_fail "still running 20 s after its display went away"
wait $pid
status=$?
[ $status -ne 0 ] || screen_fail "ended with status 0 without its display"
echo "seen: ended with status $status when the display went away"
