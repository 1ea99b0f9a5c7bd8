#!/usr/bin/env bash
# The click that brings the game's window back to the front counts as a
# click, alike under openbox, under icewm and without a window manager, in
# a virtual 1024 x 768 screen: the player turns to another window (an
# xmessage), then clicks the game, holding the button 0, 0.15 or 1.5
# seconds. The game counts presses of the decide button and paints the
# screen in a colour that says how many (blue 16 a press); each row wants
# exactly one more, and the next click in front one more again.
# Prints every row, fails when any failed.
# Usage: activation_click_check.sh PROGRAM WORK_DIR. Exits 77 (skipped)
# when no X server or no xmessage is here; a window manager that is not
# installed leaves its rows out.
set -u
program=$1
work=$2
if [ -z "${SCREEN_CHECK_INNER:-}" ] && ! command -v xmessage >/dev/null 2>&1; then
  echo "SKIPPED: xmessage is missing"
  exit 77
fi
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0

game="$work/source"
mkdir -p "$game/Script"
printf '%s\n' ':start' 'SMake 9, 800, 600, 0' 'CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0' 'CShow 0, 1' '@100 = 0' \
  ':paint' 'SFillR 9, 0, 0, 800, 600, 0xFF000100 + @100 * 16' 'RedrawAll' 'Wait 1' \
  ':loop' 'KeyJump 0x10, 0, "hit"' 'Wait 1' 'Jump "loop"' \
  ':hit' '@100 = @100 + 1' 'Jump "paint"' >"$game/Script/_system.qbs"

# Sleeps N quarter-seconds of an idle machine, stretched by the load.
settle() { sleep "$(awk -v n="$(tries "$1")" 'BEGIN { print n / 4 }')"; }

# COUNT: the game's colour for that many presses.
presses() { echo "0,1,$(($1 * 16))"; }

# A click on the game's picture held SECONDS.
click_game() {
  await_window || return 1
  to_screen 400 300
  xdotool mousemove "$sx" "$sy"
  settle 1
  xdotool mousedown 1
  [ "$1" = 0 ] || sleep "$1"
  xdotool mouseup 1
}

# Gives the other window the focus as the player does: a click on it
# under a window manager, the focus put there without one (a click gives
# none there); then waits until the game has had the time to hear of it.
focused_window() {
  if [ -n "$wm" ]; then xdotool getactivewindow 2>/dev/null; else xdotool getwindowfocus 2>/dev/null; fi
}
turn_away() {
  if [ -n "$wm" ]; then
    local info ox oy
    info=$(xwininfo -id "$other" 2>/dev/null)
    ox=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
    oy=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
    xdotool mousemove "$((ox + 150))" "$((oy + 5))" click 1
  else
    xdotool windowfocus "$other" 2>/dev/null
  fi
  for _ in $(seq 1 "$(tries 40)"); do
    [ "$(focused_window)" = "$other" ] && break
    sleep 0.25
  done
  [ "$(focused_window)" = "$other" ] || {
    echo "FAILED: the other window did not take the focus ($(focused_window), not $other)"
    failed=1
  }
  # SDL tells of a focus change some 200 ms after it.
  settle 4
}

# WM (empty: none): a run of the game under it.
run_under() {
  wm=$1
  local name=${wm:-no wm}
  if [ -n "$wm" ]; then
    command -v "$wm" >/dev/null 2>&1 || { echo "$wm is not installed: its rows are left out"; return 0; }
    start_wm "$wm"
  fi
  xmessage -geometry 200x40+10+4 "another program" &
  other_pid=$!
  other=$(timeout "$(tries 10)" xdotool search --sync --onlyvisible --class xmessage 2>/dev/null | tail -1)
  [ -n "$other" ] || screen_fail "$name: no other window"
  rm -rf "$work/game"
  screen_launch "$program" "$game"
  TRIES=120 expect_row "$name: the game's first frame" 800x600 400 300 "$(presses 0)" ||
    screen_fail "$name: no game"
  local n=0
  click_game 0.15 && n=$((n + 1)) && expect_row "$name: a click in front counts" 800x600 400 300 "$(presses $n)"
  for hold in 0 0.15 1.5; do
    turn_away
    click_game "$hold" && n=$((n + 1)) &&
      expect_row "$name: the click held $hold s that brings the window back counts" 800x600 400 300 "$(presses $n)"
    # Not twice: the count stays.
    settle 2
    expect_row "$name: and counts once" 800x600 400 300 "$(presses $n)"
    click_game 0.15 && n=$((n + 1)) && expect_row "$name: the next click counts too" 800x600 400 300 "$(presses $n)"
  done
  screen_stop
  wait "$pid" 2>/dev/null
  cp "$work/program.log" "$work/program-${wm:-none}.log"
  kill "$other_pid" 2>/dev/null
  wait "$other_pid" 2>/dev/null
  if [ -n "$wm" ]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
}

failed=0
run_under openbox
run_under icewm
run_under ""
[ $failed -eq 0 ] || screen_fail "some rows failed"
echo "seen: the click that brings the window back counts, with and without a window manager"
