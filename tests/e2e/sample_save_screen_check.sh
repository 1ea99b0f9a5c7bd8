#!/usr/bin/env bash
# Plays the sample's save screen in a virtual X display, in a small game of
# its own around the sample's saveload script: a room with a page begun on
# it, then, after a click, the save screen. Checks the panel with four
# empty slots and the room beside it out of focus (its white post smeared
# into the wall along the rows, pixel for pixel as computed here), then,
# after a click on slot 1, that slot's thumbnail of the room as the page
# began, sharp (the wall and the blue square, each the average of a plain
# area), and its date, and the room sharp again after the right button.
# Usage: sample_save_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# The room: a brown wall with a white post at x 40 to 59 and a blue
# square, kept across loads; a page begins on it once it has been shown, so
# its thumbnail is the room. The save screen opens at a click.
part_game "$sample" saveload <<'GAME'
IFileSet 0, "_system.qbs"
IPageInit
ScrSnap 0, 1001
ISSurfSet 9
ISSurfSet 8
ISChrSet 0
ISChrSet 31
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
SFillR 9, 40, 0, 20, 600, 0xFFFFFFFF
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
SMake 8, 100, 100, 0
SFillR 8, 0, 0, 100, 100, 0xFF3060A0
CMake 31, 8, 0, 0, 100, 100, 350, 250, 0, 35
CShow 31, 1
Wait 1
RedrawWait
IPageStart 1
:room
Wait 1
KeyJump 0x10, 0, "saves"
Jump "room"
:saves
ExtCall "saveload", "save"
Jump "room"
:reload
Return
GAME

# A row of the room beside the panel as the save screen shows it: each lane
# smoothed along the row both ways at decay k = 1920 / 2048. A running value
# a = int(k a / 2048) + (2048 - k) p, started at 2048 times the end pixel,
# goes left to right and right to left; each pass keeps its value a lead
# of int(int(ln(2/3) / ln(k / 2048)) / 2) columns beyond the column it
# stands for (the end pixel again past the end); the column shows
# int((forward + backward) / 4096). Prints "X Y R,G,B" for each X given.
blurred_post_row() {
  local y=$1
  shift
  awk -v y="$y" -v xs="$*" 'BEGIN {
    k = 1920; w = 800
    lead = int(int(log(2 / 3) / log(k / 2048)) / 2)
    split("128 96 64", wall, " ")
    for (c = 1; c <= 3; c++) {
      for (x = 0; x < w; x++) p[x] = (x >= 40 && x < 60) ? 255 : wall[c]
      a = p[0] * 2048
      for (j = lead; j < w + lead; j++) { a = int(k * a / 2048) + (2048 - k) * p[j < w ? j : w - 1]; f[j - lead] = a }
      a = p[w - 1] * 2048
      for (j = w - 1 - lead; j >= -lead; j--) { a = int(k * a / 2048) + (2048 - k) * p[j > 0 ? j : 0]; b[j + lead] = a }
      for (x = 0; x < w; x++) out[c, x] = int((f[x] + b[x]) / 4096)
    }
    n = split(xs, at, " ")
    for (i = 1; i <= n; i++) printf "%d %d %d,%d,%d ", at[i], y, out[1, at[i]], out[2, at[i]], out[3, at[i]]
  }'
}

screen_launch "$program" "$game"
wait_shows "the room" 20 100 "128,96,64" 39 100 "128,96,64" 40 100 "255,255,255" 59 100 "255,255,255" \
  400 300 "48,96,160"
xdotool mousemove 790 590 click 1
# The panel's frame and inside, slot 1's box and its empty thumbnail, the
# close button's face.
wait_shows "the save screen" 120 40 "230,230,255" 679 559 "230,230,255" 125 45 "20,30,60" \
  136 92 "90,110,160" 140 96 "40,60,100" 150 110 "60,60,70" 548 549 "40,60,100"
# Beside it, above it and below it the room is out of focus while it stays
# open: the post's edges smear into the wall, and its middle is no longer
# white; far from the post the wall is as it was.
wait_shows "the room blurred beside the save screen" $(blurred_post_row 20 0 30 37 40 43 50 56 59 62 70 90 119) \
  $(blurred_post_row 580 30 40 50 59 70) 700 20 "128,96,64" 700 580 "128,96,64"
# Near the post's edges and in its middle those values are neither wall nor
# post.
for x in 37 40 50 59 62; do
  case " $(blurred_post_row 20 $x)" in
  *" 128,96,64 " | *" 255,255,255 ") screen_fail "the blur leaves ($x, 20) sharp: $(blurred_post_row 20 $x)" ;;
  esac
done
cp "$work/shot.png" "$work/blurred.png"
# An empty slot's words are shorter than a date: nothing where its seconds go.
[ "$(white_pixels 64x24+456+152)" -eq 0 ] || screen_fail "slot 1 is not empty at first"
cp "$work/shot.png" "$work/empty-slots.png"
xdotool mousemove 400 150 click 1
# Slot 1 shows the room as the page began: at (142, 97), its 120 x 90
# picture of the screen; its pixel (5, 5) averages wall, (60, 45) the
# square. The ring marks the slot under the mouse.
wait_shows "slot 1's thumbnail" 147 102 "128,96,64" 202 142 "48,96,160" 261 186 "128,96,64" \
  136 92 "255,192,64" 150 216 "60,60,70"
wait_white "slot 1's date" 64x24+456+152 -gt 20 80
cp "$work/shot.png" "$work/save-screen.png"
xdotool click 3
wait_shows "the room again" 120 40 "128,96,64" 202 142 "128,96,64" 400 300 "48,96,160" 600 540 "128,96,64"
# Sharp again: the wall and the post meet at one column.
wait_shows "the room sharp again" 30 20 "128,96,64" 39 20 "128,96,64" 40 20 "255,255,255" 59 580 "255,255,255" \
  60 580 "128,96,64"
screen_close_expect 32
