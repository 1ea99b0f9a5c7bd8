#!/usr/bin/env bash
# The sample's name field with an input method's composition, in a virtual
# X display: the sample runs in compose_driver, which delivers SDL's own
# text-editing events (Xvfb has no input method). "なまえ" typed shows gold;
# converted with "ま" the clause being converted, な and え (converted
# text around it) are gold and ま white with a gold edge; no cell has a
# black pixel. Committed, the name is white.
# Usage: sample_compose_check.sh COMPOSE_DRIVER SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export COMPOSE_TRIGGER="$work/trigger"
screen_launch "$program" "$sample"

white="#FFFFFF" gold="#FFC040" black="#000000"
# The field starts at (160, 346); a full-width character takes 24 x 24.
cell=(24x24+160+346 24x24+184+346 24x24+208+346)

colour_pixels() {
  if [ "$2" = "$black" ]; then
    # Everything else white: the black ones are what is left.
    convert "$work/shot.png" -crop "$1" +repage -fill white +opaque "$2" -format "%[fx:round((1-mean)*w*h)]" info:
    return
  fi
  convert "$work/shot.png" -crop "$1" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:round(mean*w*h)]" info:
}

problem=""
# Whether cell I has at least N pixels of COLOUR (N 0: none at all).
cell_has() {
  local i=$1 colour=$2 n=$3 seen
  seen=$(colour_pixels "${cell[$i]}" "$colour")
  if [ "$n" -eq 0 ]; then
    [ "$seen" -eq 0 ] || { problem="$seen pixels of $colour in cell $i, expected none"; return 1; }
  else
    [ "$seen" -ge "$n" ] || { problem="$seen pixels of $colour in cell $i, expected $n or more"; return 1; }
  fi
}

typing_shown() {
  local i
  for i in 0 1 2; do cell_has $i "$gold" 20 && cell_has $i "$white" 0 && cell_has $i "$black" 0 || return 1; done
}

converting_shown() {
  cell_has 0 "$gold" 20 && cell_has 0 "$white" 0 && cell_has 1 "$white" 20 && cell_has 1 "$gold" 20 &&
    cell_has 2 "$gold" 20 && cell_has 2 "$white" 0 || return 1
  local i
  for i in 0 1 2; do cell_has $i "$black" 0 || return 1; done
}

committed_shown() {
  local i
  for i in 0 1 2; do cell_has $i "$white" 20 && cell_has $i "$gold" 0 || return 1; done
}



xdotool mousemove 20 20
wait_shows "title menu" 300 375 "230,230,255" 320 395 "60,70,130"
xdotool mousemove 400 415
wait_shows "the title menu's start lit" 320 395 "200,140,50"
xdotool click 1
wait_shows "name entry" 150 340 "230,230,255" 152 342 "30,40,90"
xdotool mousemove 20 20

deliver 1
wait_for "なまえ being typed, gold" typing_shown
cp "$work/shot.png" "$work/shot-typing.png"
deliver 2
wait_for "なまえ being converted: ま white with a gold edge, な and え gold" converting_shown
cp "$work/shot.png" "$work/shot-converting.png"
deliver 3
wait_for "なまえ committed, white" committed_shown
screen_stop
