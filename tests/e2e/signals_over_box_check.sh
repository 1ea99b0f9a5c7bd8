#!/usr/bin/env bash
# A game that meets a missing label shows the engine's box on a virtual X
# display and waits in it; SIGTERM (or SIGINT) twice while the box is up
# ends the game with status 32, as two closes do, and takes the box off the
# screen. Whichever way SDL shows the box: first in its own X11 box (a
# child process of the game), then, once that is gone, again through
# zenity where zenity is on the PATH, and again in its own box; or only in
# its own box where no dialog program is found.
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
zenity=$(command -v zenity)
# A PATH where SDL finds no dialog program, for the rows without one.
mkdir -p "$work/no-dialogs"
# One where it finds zenity, which tells each start of its own.
mkdir -p "$work/with-zenity"
if [ -n "$zenity" ]; then
  printf '#!/bin/sh\necho started >>"%s"\nexec "%s" "$@"\n' "$work/zenity-starts" "$zenity" >"$work/with-zenity/zenity"
  chmod +x "$work/with-zenity/zenity"
fi

game="$work/source"
mkdir -p "$game/Script"
printf '%s\n' ':start' 'Jump "nowhere"' ':idle' 'Wait 1' 'Jump "idle"' >"$game/Script/_system.qbs"

# The top-level windows on the screen that are mapped.
mapped_windows() { xwininfo -root -children 2>/dev/null | grep -c '^ *0x[0-9a-f]* "'; }
# The names of the program's child processes.
children() { ps --ppid "$pid" -o comm= 2>/dev/null | sort | tr '\n' ' '; }

# ROW PATH SIGNAL SIGNAL: the box is shown by what PATH offers.
row() {
  local what=$1 path=$2 first=$3 second=$4
  echo "== $what"
  rm -rf "$work/game"
  local before
  before=$(mapped_windows)
  screen_program_path=$path screen_launch "$program" "$game"
  local up=""
  for _ in $(seq 1 "$(tries 240)"); do
    kill -0 $pid 2>/dev/null || screen_fail "$what: the game ended before its box showed"
    if grep -q "not found" "$work/program.log" 2>/dev/null && [ "$(mapped_windows)" -gt "$before" ] &&
      [ -n "$(children)" ]; then
      up=1
      break
    fi
    sleep 0.25
  done
  [ -n "$up" ] || screen_fail "$what: the box never came up ($(mapped_windows) windows, children: $(children))"
  local shown_by
  shown_by=$(children)
  echo "seen: the box is up, shown by: $shown_by"
  rm -f "$work/zenity-starts"
  kill -"$first" $pid
  # Nothing to wait for: the game hears nothing while its box holds it.
  sleep 0.5
  kill -0 $pid 2>/dev/null || screen_fail "$what: the first $first ended the game"
  kill -"$second" $pid
  for _ in $(seq 1 "$(tries 40)"); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  kill -0 $pid 2>/dev/null && screen_fail "$what: $first and $second over the box did not end the game (children: $(children))"
  wait $pid
  local status=$?
  [ $status -eq 32 ] || screen_fail "$what: the game ended with status $status, expected 32"
  echo "seen: $first and $second ended the game with status 32"
  # Said, not asked: the box shown again may be ended before zenity starts.
  [ -f "$work/zenity-starts" ] && echo "(SDL showed the box again through zenity $(wc -l <"$work/zenity-starts") time(s))"
  # No box left behind on the screen.
  for _ in $(seq 1 "$(tries 20)"); do
    [ "$(mapped_windows)" -le "$before" ] && break
    sleep 0.25
  done
  [ "$(mapped_windows)" -le "$before" ] || screen_fail "$what: the box stayed on the screen after the game ended"
  echo "seen: the box went with the game"
}

row "SDL's own box, two SIGTERMs" "$work/no-dialogs" TERM TERM
row "SDL's own box, a SIGINT and a SIGTERM" "$work/no-dialogs" INT TERM
if [ -n "$zenity" ]; then
  row "zenity on the PATH, two SIGTERMs" "$work/with-zenity" TERM TERM
  row "zenity on the PATH, two SIGINTs" "$work/with-zenity" INT INT
  row "zenity on the PATH, a SIGTERM and a SIGINT" "$work/with-zenity" TERM INT
else
  echo "zenity is not installed here: its rows are left out"
fi
