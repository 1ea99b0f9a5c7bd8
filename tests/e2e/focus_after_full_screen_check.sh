#!/usr/bin/env bash
# The player turns to another window (an xmessage, activated through the
# window manager as Alt+Tab does) while the game is in full screen, under
# openbox in a virtual 1024 x 768 screen: the game drops to its window, and
# the other window keeps the focus, also a while later. Done three times
# right after Alt+Enter has entered full screen, when the game's own
# focus loss of the switch may not have come yet: the player's turn away is
# never taken for it. Prints every row, fails when any failed.
# Usage: focus_after_full_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR.
# Exits 77 (skipped) when no X server, no openbox or no xmessage is here.
set -u
program=$1
sample=$2
work=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ]; then
  for tool in openbox xmessage; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is missing"; exit 77; }
  done
fi
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0

part_game "$sample" <<'GAME'
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
:idle
Wait 1
Jump "idle"
GAME

failed=0
openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 1 "$(tries 100)"); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xmessage -geometry 300x80+10+10 "another program" &
other_pid=$!
for _ in $(seq 1 "$(tries 100)"); do
  other=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | tail -1)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || screen_fail "no other window"
screen_launch "$program" "$game"

# The game's shown window's size: sets wid and size.
game_size() {
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
  size=$([ -n "$wid" ] && xwininfo -id "$wid" 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
}

# SIZE: waits up to 10 s for the game's window to have it.
await_size() {
  for _ in $(seq 1 "$(tries 100)"); do
    game_size
    [ "$size" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# ROW: the other window has the focus now and after 1.5 s.
expect_other_keeps_focus() {
  local active
  for _ in 1 2 3 4; do
    active=$(xdotool getactivewindow 2>/dev/null)
    if [ "$active" != "$other" ]; then
      echo "row $1: FAILED: the focus is on $active, not the other window $other"
      failed=1
      return 1
    fi
    sleep 0.5
  done
  echo "row $1: ok"
}

await_size 800x600 || screen_fail "no game window"
for n in 1 2 3 4; do
  xdotool windowactivate --sync "$wid" 2>/dev/null
  sleep 0.5
  xdotool key --clearmodifiers alt+Return
  if ! await_size 1024x768; then
    echo "row $n: FAILED: Alt+Enter gave a window of $size"
    failed=1
    continue
  fi
  # The first turn waits for the switch to be over; the others turn away
  # at once.
  [ "$n" = 1 ] && sleep 2
  xdotool windowactivate "$other" 2>/dev/null
  if ! await_size 800x600; then
    echo "row $n: FAILED: the game stays in full screen ($size) behind the other window"
    failed=1
    continue
  fi
  expect_other_keeps_focus "$n: the game drops to its window, the other keeps the focus"
done
screen_stop
wait "$pid" 2>/dev/null
kill "$other_pid" "$openbox_pid" 2>/dev/null
wait "$other_pid" "$openbox_pid" 2>/dev/null
[ $failed -eq 0 ] || screen_fail "some rows failed"
echo "seen: every turn to another window kept"
