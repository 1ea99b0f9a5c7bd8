#!/usr/bin/env bash
# Plays a small game of its own in a virtual X display: three events rolled
# into schedule row 2 by a daily step, then the map screen with their icons
# over the map picture. Checks the map's colour and each icon at its place.
# Usage: event_map_screen_check.sh PROGRAM WORK_DIR. Exits 77 (skipped) when
# no X server can be started here.
set -u
program=$1
work=$2
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# The game: a dark blue map, red icons 16 x 16 with their origin at the foot,
# places 1 to 3 at x 220, 400, 580 on the line y 300.
source_dir="$work/source"
mkdir -p "$source_dir/Script"
{
  printf ':start\n@100 = 1\nIGblValSet 25, 100, 1\nEvtCtrl 0\n'
  printf 'EvtCtrl 1, 0, "none"\nEvtCtrl 1, 1, "star"\nEvtCtrl 2, 1, 0, 0, 8, -1, 1\n'
  for p in 1 2 3; do
    x=$((40 + 180 * p))
    printf 'EvtCtrl 3, %d, "place", %d, 300, 10, %d, 200, 0, 0, -1, 0, -1, 0, -1\n' "$p" "$x" "$x"
  done
  printf 'EvtCtrl 4, "none", 0\n'
  for e in 1 2 3; do
    printf 'EvtCtrl 4, "ev", %d, 2000, 2, 0, %d, 1, -1, 0, 0, 100, 10, 1, 1, 1\n' "$e" "$e"
  done
  printf '@2000 = 1\n@1999 = 20050315\nEvtCtrl 48, 1999, 1\n'
  printf 'SMake 500, 128, 16\nSFillR 500, 0, 0, 128, 16, 0xFFE01010\nCellTSet 500, "cells"\n'
  printf 'SMake 501, 128, 16\nSFillR 501, 0, 0, 128, 16, 0xFFFFFFFF\n'
  printf 'SMake 502, 800, 600\nSFillR 502, 0, 0, 800, 600, 0xFF204060\n'
  printf 'SMake 503, 800, 600\nSFillR 503, 0, 0, 800, 600, 0xFF000000\n'
  printf 'EvtCtrl 240\n@1990 = 0x2010000\n:tick\nEvtCtrl 241, 1990, 0, 0, 0, -1\n'
  for icon in 520 521 522; do printf 'CShow %d, 1\n' "$icon"; done
  printf 'EvtCtrl 242, 1991, 1992, 1993, 1994, 1995, 1996\nWait 1\nJump "tick"\n:cells\n'
  printf 'CellI 0, 0, 16, 16, 8, 16\nCellI 0, 0, 0, 0, 0, 0\n'
} >"$source_dir/Script/_system.qbs"

# Whether the last screenshot's pixel at X Y is within 3 of R,G,B in each
# channel (the icons' mask blend draws them all but opaque).
near() {
  local seen
  seen=$(convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:)
  read -r r g b <<<"$seen"
  IFS=, read -r wr wg wb <<<"$3"
  last_seen="($1, $2) is $r,$g,$b, expected about $3"
  for d in $((r - wr)) $((g - wg)) $((b - wb)); do
    [ "${d#-}" -le 3 ] || return 1
  done
}

screen_launch "$program" "$source_dir"
wait_shows "the map picture" 20 20 "32,64,96" 400 500 "32,64,96" 220 310 "32,64,96" 310 292 "32,64,96"
icons=0
for _ in $(seq 1 "$(tries 120)"); do
  screen_shot && near 220 292 "224,16,16" && near 400 292 "224,16,16" && near 580 292 "224,16,16" && {
    icons=1
    break
  }
  sleep 0.25
done
[ $icons -eq 1 ] || screen_fail "three icons at their places: $last_seen"
echo "seen: three icons at their places"
cp "$work/shot.png" "$work/map-screen.png"
screen_close_expect 32
