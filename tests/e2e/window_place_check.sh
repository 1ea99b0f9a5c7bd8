#!/usr/bin/env bash
# The window opens where the player left it, under openbox and under icewm
# on a virtual 1024 x 768 screen: started twice on the same game, it stands
# at the same place; moved by the player and started again, it stands where
# it was moved to. Prints every row, fails when any failed.
# Usage: window_place_check.sh PROGRAM WORK_DIR. Exits 77 (skipped) when no
# X server, no openbox or no icewm is here.
set -u
program=$1
work=$2
if [ -z "${SCREEN_CHECK_INNER:-}" ]; then
  for wm in openbox icewm; do
    command -v "$wm" >/dev/null 2>&1 || { echo "SKIPPED: $wm is missing"; exit 77; }
  done
fi
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0
export XDG_RUNTIME_DIR="$work"
export SDL_AUDIODRIVER=dummy

game="$work/source"
mkdir -p "$game/Script"
printf '%s\n' ':start' 'ILoadGbl' 'SMake 9, 800, 600, 0' 'SFillR 9, 0, 0, 800, 600, 0xFF306090' \
  'CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0' 'CShow 0, 1' ':idle' 'Wait 1' 'Jump "idle"' >"$game/Script/_system.qbs"

failed=0

# Starts the game on WORK/game as it stands and waits for its window to
# stay in one place: sets wx, wy.
start_game() {
  "$program" "$work/game" >>"$work/program.log" 2>&1 &
  pid=$!
  trap screen_stop EXIT
  local last="" now
  for _ in $(seq 1 "$(tries 80)"); do
    if window_geometry && [ "${ww}x$wh" = 800x600 ]; then
      now="$wx,$wy"
      [ "$now" = "$last" ] && return 0
      last=$now
    fi
    kill -0 $pid 2>/dev/null || screen_fail "the game ended at its start"
    sleep 0.25
  done
  screen_fail "no window that stays in place"
}

end_game() {
  screen_stop
  wait "$pid" 2>/dev/null
}

# ROW WANT-X WANT-Y
expect_place() {
  if [ "$wx,$wy" = "$2,$3" ]; then
    echo "row $1: at $2,$3: ok"
  else
    echo "row $1: FAILED: the window stands at $wx,$wy, expected $2,$3"
    failed=1
  fi
}

run_under() {
  local wm=$1
  "$wm" >"$work/$wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 "$(tries 100)"); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  rm -rf "$work/game"
  cp -r "$game" "$work/game"
  start_game
  local x=$wx y=$wy
  echo "row $wm: first start at $x,$y"
  end_game
  start_game
  expect_place "$wm: second start" "$x" "$y"
  end_game
  start_game
  expect_place "$wm: third start" "$x" "$y"
  # The player moves the window, by its frame as a window manager does.
  xdotool windowmove "$wid" 100 50
  local moved=""
  for _ in $(seq 1 "$(tries 24)"); do
    window_geometry && [ "$wx,$wy" != "$x,$y" ] && { moved="$wx,$wy"; break; }
    sleep 0.25
  done
  [ -n "$moved" ] || { echo "row $wm: FAILED: the window could not be moved"; failed=1; }
  sleep 0.5
  window_geometry
  local mx=$wx my=$wy
  end_game
  start_game
  expect_place "$wm: the start after a move" "$mx" "$my"
  end_game
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
}

run_under openbox
run_under icewm
[ $failed -eq 0 ] || screen_fail "some rows failed"
echo "seen: the window opens where it was left"
