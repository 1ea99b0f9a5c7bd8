#!/usr/bin/env bash
# A game that meets a missing label shows the engine's box on a virtual X
# display and waits in it; SIGTERM twice while the box is up ends the game
# with status 32, as two closes do, and takes the box off the screen.
# Usage: signals_over_box_check.sh PROGRAM WORK_DIR. Exits 77 (skipped) when
# no X server can be started here.
set -u
program=$1
work=$2
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
command -v xwininfo >/dev/null 2>&1 || { echo "SKIPPED: xwininfo is missing"; exit 77; }
# The display libraries leave allocations of their own behind at the end.
export ASAN_OPTIONS=detect_leaks=0

game="$work/source"
mkdir -p "$game/Script"
printf '%s\n' ':start' 'Jump "nowhere"' ':idle' 'Wait 1' 'Jump "idle"' >"$game/Script/_system.qbs"

# The top-level windows on the screen that are mapped.
mapped_windows() { xwininfo -root -children 2>/dev/null | grep -c '^ *0x[0-9a-f]* "'; }
before=$(mapped_windows)
screen_launch "$program" "$game"
for _ in $(seq 1 240); do
  grep -q "not found" "$work/program.log" 2>/dev/null && [ "$(mapped_windows)" -gt "$before" ] && break
  kill -0 $pid 2>/dev/null || screen_fail "the game ended before its box showed"
  sleep 0.25
done
grep -q "not found" "$work/program.log" || screen_fail "the box's line never came"
# Let the box's own window come up and wait for a press.
sleep 1
kill -0 $pid 2>/dev/null || screen_fail "the game did not wait in its box"
echo "seen: the box is up"
kill -TERM $pid
sleep 0.5
kill -0 $pid 2>/dev/null || screen_fail "the first SIGTERM ended the game"
kill -TERM $pid
for _ in $(seq 1 40); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.25
done
kill -0 $pid 2>/dev/null && screen_fail "two SIGTERMs over the box did not end the game"
wait $pid
status=$?
[ $status -eq 32 ] || screen_fail "the game ended with status $status, expected 32"
echo "seen: two SIGTERMs ended the game with status 32"
# No box left behind on the screen.
for _ in $(seq 1 20); do
  [ "$(mapped_windows)" -le "$before" ] && break
  sleep 0.25
done
[ "$(mapped_windows)" -le "$before" ] || screen_fail "the box stayed on the screen after the game ended"
echo "seen: the box went with the game"
