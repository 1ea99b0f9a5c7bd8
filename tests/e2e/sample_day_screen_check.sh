#!/usr/bin/env bash
# Plays the sample's simulation day in a virtual X display, in a small game
# of its own around the sample's day script and built pictures: a room,
# then the day. Checks the town map over the room, on each place's square
# an icon of one of the place's two events, the park's marker when the
# mouse points at it, the line told after a click, and the room after the
# next click.
# Usage: sample_day_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# The room: a brown wall and a blue square at the story's highest priority,
# until a click.
part_game "$sample" day <<'GAME'
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
SMake 8, 100, 100, 0
SFillR 8, 0, 0, 100, 100, 0xFF3060A0
CMake 31, 8, 0, 0, 100, 100, 350, 250, 0, 35
CShow 31, 1
// The room stays until a click, so that the check sees it however slow
// the machine.
:room
Wait 1
KeyJump 0x10, 0, "day"
Jump "room"
:day
ExtCall "day", "run"
:idle
Wait 1
Jump "idle"
GAME

# The places: icon foot x y, the square's colour, and the colours of the
# categories of its everyday event and of its chance event.
places=("180 230 230,200,160 60,170,140 230,90,130"
  "600 210 110,170,80 60,170,140 150,90,210"
  "190 430 220,180,200 240,150,40 150,90,210"
  "610 420 250,235,180 60,170,140 230,90,130")
# An icon over its square, opaque where its mask is: lane (c * 127 >> 7) + (d >> 7).
blend() {
  local c1 c2 c3 d1 d2 d3
  IFS=, read -r c1 c2 c3 <<<"$1"
  IFS=, read -r d1 d2 d3 <<<"$2"
  echo "$(((c1 * 127 >> 7) + (d1 >> 7))),$(((c2 * 127 >> 7) + (d2 >> 7))),$(((c3 * 127 >> 7) + (d3 >> 7)))"
}
pixel() {
  convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

screen_launch "$program" "$game"
wait_shows "the room" 20 100 "128,96,64" 400 300 "48,96,160"
xdotool mousemove 20 590 click 1
wait_shows "the town map over the room" 20 100 "120,180,90" 400 300 "200,190,170" 700 500 "60,120,200" \
  180 240 "230,200,160" 600 220 "110,170,80" 190 440 "220,180,200" 610 430 "250,235,180"

# The mouse rests in the shopping street's region, which lights its icon.
lighter() {
  local c1 c2 c3
  IFS=, read -r c1 c2 c3 <<<"$1"
  echo "$(((c1 + 255) / 2)),$(((c2 + 255) / 2)),$(((c3 + 255) / 2))"
}
icons=0
for _ in $(seq 1 "$(tries 120)"); do
  screen_shot || continue
  icons=1
  for place in "${places[@]}"; do
    read -r x y square everyday chance <<<"$place"
    if [ "$x" -eq 190 ]; then
      everyday=$(lighter "$everyday")
      chance=$(lighter "$chance")
    fi
    seen=$(pixel "$x" $((y - 48)))
    if [ "$seen" != "$(blend "$everyday" "$square")" ] && [ "$seen" != "$(blend "$chance" "$square")" ]; then
      icons=0
      last_seen="the icon at ($x, $((y - 48))) is $seen"
      break
    fi
  done
  [ $icons -eq 1 ] && break
  sleep 0.25
done
[ $icons -eq 1 ] || screen_fail "an icon on each square: $last_seen"
echo "seen: an icon on each place's square"
cp "$work/shot.png" "$work/map-screen.png"

# Pointing at the park brings its marker, an arrow of the park's colour
# edged in white, pointing down at its square; no box around it.
xdotool mousemove 600 180
wait_shows "the park's marker" 600 110 "110,170,80" 599 129 "255,255,255" 542 110 "120,180,90" 585 95 "120,180,90"
xdotool click 1
wait_shows "the line's panel" 21 511 "230,230,255" 30 570 "20,30,60"
wait_white "the park's event told" 720x40+40+524 -gt 50 80
cp "$work/shot.png" "$work/event-line.png"
# A click while the line still types only hurries it, and a slow machine may
# still be typing: click until the room is back.
for _ in $(seq 1 "$(tries 20)"); do
  sleep 0.5
  xdotool click 1
  sleep 0.5
  shows 20 100 "128,96,64" 400 300 "48,96,160" && break
done
wait_shows "the room again" 20 100 "128,96,64" 400 300 "48,96,160" 30 570 "128,96,64"
screen_close_expect 32
