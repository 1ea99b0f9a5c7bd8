#!/usr/bin/env bash
# Popup menus closed out of the order they opened in, around a save, played
# in a virtual X display by two starts of the program on one game folder.
# The first start hides the cursor with CurHideSet 0x1000000, opens and
# closes menus, begins page 5 and saves slot 1 there, closes what is still
# open and waits at the page's end; a click must end the page (and the game,
# status 32). The second start loads slot 1 and waits at the loaded page's
# end; a click must end it too. Each row of the table below is one game.
# Usage: popup_save_screen_check.sh PROGRAM WORK_DIR. Exits 77 (skipped)
# when no X server can be started here.
set -u
program=$1
work=$2
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export XDG_RUNTIME_DIR="$work"
export SDL_AUDIODRIVER=dummy

# Menu MENU with flags FLAGS and no items, its frame object OBJECT (surface
# 20, 20 x 20 at 100, 100).
define() {
  printf 'ExCmdCtrl -1, 1, %s, 0, %s, 0\n' "$1" "$2"
  printf 'ExCmdCtrl -1, 1, %s, 1, 20, -1, %s, 0, 0, 20, 20, 0, 0, 100, 100, 0, 100\n' "$1" "$3"
}
# Queues the request OP for menu MENU and lets the runner carry it out.
request() { printf 'ExCmdCtrl -1, 19, -1, 16, %d\nWait 2\n' $(($1 << 8 | $2)); }
open() { request "$1" 1; }
close() { request "$1" 0; }

# A square of COLOUR over the screen's top-left corner: the page's end is
# reached.
square() {
  printf 'SMake 21, 100, 100, 0\nSFillR 21, 0, 0, 100, 100, %s\n' "$1"
  printf 'CMake 1, 21, 0, 0, 100, 100, 0, 0, 0, 5\nCShow 1, 1\n'
}

# GAME_DIR, the menus' requests before the page, those after the save.
write_game() {
  local dir=$1 before=$2 after=$3
  mkdir -p "$dir/Script"
  {
    printf '%s\n' ':start' 'MsgKeySet 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0' 'MsgKeySts 0xFF, 0' 'SMake 20, 20, 20, 0'
    printf '%s\n' 'IFileChk 1, 300' 'If @301 "resume"' 'CurHideSet 0x1000000'
    printf '%s' "$before"
    printf '%s\n' 'IPageStart 5, 0' 'If @2500 "resumed"' 'ISave 1'
    printf '%s' "$after"
    square 0xFF00C000
    printf '%s\n' 'IPageEnd 0' 'GameEnd 0' 'Wait 100'
    printf '%s\n' ':resume' '@2500 = 1' 'ILoad 1' 'Wait 100000' ':resumed'
    square 0xFF0000C0
    printf '%s\n' 'IPageEnd 0' 'GameEnd 0' 'Wait 100'
  } >"$dir/Script/_system.qbs"
}

failures=0
soft_fail() {
  echo "FAILED: $*"
  cat "$screen_work/program.log"
  failures=$((failures + 1))
}

# One start of the program on DIR: waits for the square of RGB, clicks, and
# expects the game to end with status 32 within ten seconds.
play() {
  local dir=$1 rgb=$2 what=$3 status
  "$program" "$dir" >"$screen_work/program.log" 2>&1 &
  pid=$!
  trap screen_stop EXIT
  wait_shows "$what: the page's end" 50 50 "$rgb"
  xdotool mousemove 400 300
  for _ in $(seq 1 "$(tries 40)"); do
    kill -0 $pid 2>/dev/null || break
    xdotool click 1
    sleep 0.25
  done
  if kill -0 $pid 2>/dev/null; then
    soft_fail "$what: a click did not end the page"
    screen_stop
    wait $pid 2>/dev/null
    return
  fi
  wait $pid
  status=$?
  [ $status -eq 32 ] || { soft_fail "$what: exit status $status, expected 32"; return; }
  echo "seen: $what: a click ended the page"
}

rows=(
  "1, 2 opened, 1 closed while 2 is open"
  "5, then 0 over it, 240 on 0"
)
befores=(
  "$(define 1 0x80000000 300; define 2 0x80000000 310; open 1; open 2; close 1)"$'\n'
  "$(define 5 0x80000000 300; define 0 0x02000000 310; open 5; open 0; request 0 240)"$'\n'
)
afters=(
  "$(close 2)"$'\n'
  ""
)
for i in "${!rows[@]}"; do
  dir="$work/game$i"
  write_game "$dir" "${befores[$i]}" "${afters[$i]}"
  play "$dir" "0,192,0" "${rows[$i]}, live"
  [ -f "$dir/Save/KZ7V_s01.dat" ] || { soft_fail "${rows[$i]}: slot 1 was not saved"; continue; }
  play "$dir" "0,0,192" "${rows[$i]}, loaded"
done
[ $failures -eq 0 ] || exit 1
echo "seen: every page ended on a click"
