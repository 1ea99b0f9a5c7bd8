#!/usr/bin/env bash
# Popup menus ended by the other ways a game ends them, played in a virtual
# X display with real clicks, each game on a grey full-screen background
# with menu 1's red frame at (100, 100):
# - the clear-all operation (ExCmdCtrl -1, 0) with one and with two menus
#   open: the frame goes, the cursor-hide word is the one from before the
#   menus (kept in global value 6), and a click ends the page;
# - a load while menu 1 stands open over another cursor-hide word, through
#   slot 1 (saved by a first start of the program, loaded by a second) and
#   through a rewind entry: the loaded page has its own word after a close
#   of menu 1 (global value 7), and a click ends it;
# - the event with a fresh thumbnail, chosen with a click on a menu item:
#   its event jump saves slot 2, and ILoadReg and ScrSnap 33 show that
#   slot's thumbnail in the middle of the screen: the background in its
#   middle, the hidden object 2 shown in its top-left corner; afterwards
#   object 2 is hidden again and the rest stays shown.
# Usage: popup_endings_screen_check.sh PROGRAM WORK_DIR. Exits 77 (skipped)
# when no X server can be started here.
set -u
program=$1
work=$2
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export XDG_RUNTIME_DIR="$work"
export SDL_AUDIODRIVER=dummy

grey="64,64,64"
red="192,0,0"

# Menu 1, not modal, its red frame object 300 (surface 20, 20 x 20 at 100,
# 100); menu 2 the same with object 310.
define() {
  printf 'ExCmdCtrl -1, 1, %s, 0, 0x80000000, 0\n' "$1"
  printf 'ExCmdCtrl -1, 1, %s, 1, 20, -1, %s, 0, 0, 20, 20, 0, 0, 100, 100, 0, 100\n' "$1" "$2"
}
# Queues the request OP for menu MENU and lets the runner carry it out.
request() { printf 'ExCmdCtrl -1, 19, -1, 16, %d\nWait 2\n' $(($1 << 8 | $2)); }
# Global value N as the page sees it after the menus: the cursor-hide word.
keep_word() { printf 'CurHideGet 200\nIGblValSet %s, 200, 1\n' "$1"; }
# A square of COLOUR over the screen's top-left corner: the page's end is
# reached.
square() {
  printf 'SMake 21, 100, 100, 0\nSFillR 21, 0, 0, 100, 100, %s\n' "$1"
  printf 'CMake 1, 21, 0, 0, 100, 100, 0, 0, 0, 5\nCShow 1, 1\n'
}
prelude() {
  printf '%s\n' ':start' 'MsgKeySet 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0' 'MsgKeySts 0xFF, 0' 'ILoadGbl'
  printf '%s\n' 'SMake 9, 800, 600, 0' 'SFillR 9, 0, 0, 800, 600, 0xFF404040' 'CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0'
  printf '%s\n' 'CShow 0, 1' 'ISSurfSet 9' 'ISChrSet 0' 'SMake 20, 20, 20, 0' 'SFillR 20, 0, 0, 20, 20, 0xFFC00000'
  define 1 300
  define 2 310
}
write_script() {
  mkdir -p "$1/Script"
  cat >"$1/Script/_system.qbs"
}

# Global value N of DIR's global save, as eight hex digits.
global_value() { od -An -tx4 -j $((3680 + 4 * $2)) -N4 "$1/KZ7V_gbl.dat" | tr -d ' '; }

failures=0
soft_fail() {
  echo "FAILED: $*"
  cat "$screen_work/program.log"
  failures=$((failures + 1))
}

# One start of the program on DIR: waits for the square of RGB, checks the
# points "X Y R,G,B" given after it, clicks, and expects the game to end
# with status 32 within ten seconds.
play() {
  local dir=$1 what=$2 rgb=$3 status
  shift 3
  "$program" "$dir" >"$screen_work/program.log" 2>&1 &
  pid=$!
  trap screen_stop EXIT
  wait_shows "$what: the page's end" 50 50 "$rgb"
  if [ $# -gt 0 ]; then
    sleep 0.5
    if shows "$@"; then echo "seen: $what: the screen"; else soft_fail "$what: $last_seen"; fi
  fi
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
    return 1
  fi
  wait $pid
  status=$?
  [ $status -eq 32 ] || { soft_fail "$what: exit status $status, expected 32"; return 1; }
  echo "seen: $what: a click ended the page"
}

# DIR's global value N must be WORD.
expect_word() {
  local dir=$1 n=$2 want=$3 what=$4 seen
  seen=$(global_value "$dir" "$n")
  if [ "$seen" = "$want" ]; then
    echo "seen: $what: the cursor-hide word 0x$seen"
  else
    soft_fail "$what: the cursor-hide word 0x$seen, expected 0x$want"
  fi
}

# The clear-all operation over one and over two open menus.
for opens in "1" "1 2"; do
  what="op 0 over menus $opens"
  dir="$work/clear${opens// /}"
  {
    prelude
    printf 'CurHideSet 0x1000000\n'
    for m in $opens; do request "$m" 1; done
    printf 'IPageStart 5, 0\nWait 5\nExCmdCtrl -1, 0\nWait 2\n'
    keep_word 6
    square 0xFF00C000
    printf '%s\n' 'IPageEnd 0' 'GameEnd 0' 'Wait 100'
  } | write_script "$dir"
  play "$dir" "$what" "0,192,0" 110 110 "$grey" && expect_word "$dir" 6 01000000 "$what"
done

# A load while menu 1 stands open over WORD, from SLOT; the slot's page was
# saved with 0x1000000. A slot is saved by a first start of the program and
# loaded by a second; a rewind entry is stored and loaded in one start.
load_game() {
  local word=$1 slot=$2
  prelude
  if [ "$slot" = 1 ]; then
    printf '%s\n' 'IFileChk 1, 300' 'If @301 "resume"'
  fi
  printf '%s\n' 'CurHideSet 0x1000000' 'IPageStart 5, 0' 'If @2500 "resumed"' "ISave $slot"
  if [ "$slot" = 1 ]; then
    square 0xFF00C000
    printf '%s\n' 'IPageEnd 0' 'GameEnd 0' 'Wait 100' ':resume'
  fi
  printf 'CurHideSet %s\n' "$word"
  request 1 1
  printf '%s\n' '@2500 = 1' "ILoad $slot" 'Wait 100000' ':resumed' 'Wait 2'
  request 1 0
  keep_word 7
  square 0xFF0000C0
  printf '%s\n' 'IPageEnd 0' 'GameEnd 0' 'Wait 100'
}
for slot in 1 0x800000; do
  for word in 0x2000000 0x1800000; do
    what="a load from $slot over the word $word"
    dir="$work/load${slot}_$word"
    load_game "$word" "$slot" | write_script "$dir"
    if [ "$slot" = 1 ]; then
      play "$dir" "$what, the save" "0,192,0" || continue
      [ -f "$dir/Save/KZ7V_s01.dat" ] || { soft_fail "$what: slot 1 was not saved"; continue; }
    fi
    play "$dir" "$what, the loaded page" "0,0,192" 110 110 "$grey" && expect_word "$dir" 7 01000000 "$what"
  done
done

# The fresh thumbnail: menu 1's one item (blue, on the frame) asks for the
# event, over a background of 0x806040; objects 2 (hidden) and 3 (shown)
# are yellow squares of 100 x 100 at (0, 150) and (700, 500). The thumbnail
# (120 x 90, from 800 x 600) is shown at (340, 255): its middle is the
# screen's (400, 300), its point (7, 30) lies on object 2, (115, 85) on
# object 3.
dir="$work/thumbnail"
bg="128,96,64"
yellow="192,160,32"
{
  prelude
  printf '%s\n' 'SFillR 9, 0, 0, 800, 600, 0xFF806040'
  printf '%s\n' 'SMake 13, 100, 100, 0' 'SFillR 13, 0, 0, 100, 100, 0xFFC0A020' 'SMake 14, 20, 20, 0'
  printf '%s\n' 'SFillR 14, 0, 0, 20, 20, 0xFF0000C0'
  printf '%s\n' 'CMake 2, 13, 0, 0, 100, 100, 0, 150, 0, 5' 'CMake 3, 13, 0, 0, 100, 100, 700, 500, 0, 5' 'CShow 3, 1'
  printf 'ExCmdCtrl -1, 1, 1, 0, 0x80000000, 1, 0, 0, 0, 0, %d\n' $((1 << 8 | 242))
  printf 'ExCmdCtrl -1, 1, 1, 2, 14, -1, 301, 0, 0, 20, 20, 0, 0, 0, 0, 0, 101\n'
  printf 'ExCmdCtrl -1, 1, 1, 3, 14, -1, 0, 0, 0, 20, 20, 0, 0\n'
  printf '%s\n' '@160 = 1' 'IPageStart 5, 0'
  printf '%s\n' 'ForceJump 1, 0, 1500, "_system.qbs", "saveit", 0x2000000'
  request 1 1
  printf '%s\n' 'Wait 100000' ':saveit' 'ISave 2' 'SMake 30, 120, 90, 0' 'ILoadReg 0, 2, 0, 0' 'ScrSnap 33, 30, 0, 0'
  printf '%s\n' 'CMake 5, 30, 0, 0, 120, 90, 340, 255, 0, 50' 'CShow 5, 1'
  square 0xFF00C000
  printf '%s\n' 'IPageEnd 0' 'GameEnd 0' 'Wait 100'
} | write_script "$dir"
what="the fresh thumbnail"
"$program" "$dir" >"$screen_work/program.log" 2>&1 &
pid=$!
trap screen_stop EXIT
wait_shows "$what: the item" 110 110 "0,0,192" 50 200 "$bg"
xdotool mousemove 110 110
sleep 0.5
xdotool click 1
wait_shows "$what: the page's end" 50 50 "0,192,0"
sleep 0.5
if shows 400 300 "$bg" 347 285 "$yellow" 455 340 "$yellow"; then
  echo "seen: $what: the screen's picture"
else
  soft_fail "$what, the picture: $last_seen"
fi
if shows 50 200 "$bg" 750 550 "$yellow" 110 110 "$bg" 600 100 "$bg"; then
  echo "seen: $what: object 2 hidden again, the rest shown"
else
  soft_fail "$what, the objects: $last_seen"
fi
screen_stop
wait $pid 2>/dev/null

[ $failures -eq 0 ] || exit 1
echo "seen: every menu ended and every page ended on a click"
