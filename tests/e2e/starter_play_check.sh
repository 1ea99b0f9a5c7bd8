#!/usr/bin/env bash
# Plays the starter game in a virtual X display as a player does, from the
# folder a maker copies: the title by the arrow keys and Return, the first
# pages with Mara's face, a name typed, on to the town map; there the
# right-click menu, Save, and a click on slot 1, which lies over the
# bakery: the slot takes the map's thumbnail and the map chooses nothing.
# The close box's quit question is answered No by X, then Yes by a click.
# A second process on the same folder continues from slot 1: the map
# again, and a click on the library goes on to its page; the quit question
# is answered by the arrows and Return.
# Usage: starter_play_check.sh PROGRAM STARTER_SOURCE_DIR WORK_DIR. Exits
# 77 (skipped) when no X server can be started here.
set -u
program=$1
starter=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

title_bar="40,60,100"
title_lit="200,140,50"
frame="230,230,255"
grass="150,170,120"
water="60,100,150"
# The street at (300, 200): its sky's gradient there.
street="43,46,65"

# Clicks where nothing is until the screen shows the points: each click
# hurries a page's text or turns it.
click_until() {
  local what=$1
  shift
  for _ in $(seq 1 "$(tries 120)"); do
    shows "$@" && { echo "seen: $what"; return 0; }
    kill -0 "$pid" 2>/dev/null || break
    xdotool mousemove 770 420 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.4
  done
  screen_fail "$what: $last_seen"
}

quit_question() {
  kill -TERM "$pid"
  wait_shows "the quit question" 251 231 "$frame" 260 260 "20,30,60"
}

screen_launch "$program" "$starter"
wait_shows "the title" 285 255 "$title_bar" 285 311 "$title_bar" 285 367 "$title_bar" 285 423 "$title_bar"
# Down lights the first item (the mouse goes to it), Return chooses it.
xdotool key Down
wait_shows "New game lit by the arrow key" 285 255 "$title_lit" 285 311 "$title_bar"
xdotool key Return
wait_white "the first page's narration" 740x150+30+436 -gt 100
# The page-wait mark stands on the page without its sheet's key green: a
# click hurries the page's text to its end, where the mark shows.
xdotool mousemove 770 420 mousedown 1 sleep 0.1 mouseup 1
sleep 1.5
screen_shot
green=$(convert "$screen_work/shot.png" -crop 760x160+20+430 +repage -fill black +opaque "rgb(0,255,0)" \
  -fill white -opaque "rgb(0,255,0)" -format "%[fx:int(mean*w*h)]" info:)
[ "$green" -eq 0 ] || screen_fail "$green pixels of key green round the page-wait mark"
echo "seen: the page-wait mark without green"
click_until "Mara's face" 35 475 "220,220,240"
# The name field comes with her face hidden, empty (Return alone would
# take "Sam"); the letters typed are the whole name.
for _ in $(seq 1 "$(tries 60)"); do
  shows 35 475 "220,220,240" || break
  xdotool mousemove 770 420 mousedown 1 sleep 0.1 mouseup 1
  sleep 0.5
done
shows 35 475 "220,220,240" && screen_fail "no name field after Mara's page"
echo "seen: the name field"
sleep 1
# The field at (160, 520), 480 x 48; its caret at its left edge.
screen_shot
[ "$(white_pixels 470x48+166+520)" -eq 0 ] || screen_fail "the name field opens holding text"
xdotool type --delay 150 "Alex"
wait_white "the typed name in the field" 60x48+160+520 -gt 60
sleep 1
screen_shot
# Four letters of 12 pixels and the caret after them: nothing further right.
[ "$(white_pixels 420x48+220+520)" -eq 0 ] || screen_fail "more than the typed name in the field"
echo "seen: the typed name alone"
xdotool key Return
click_until "the town map" 300 200 "$grass" 60 300 "$water"
sleep 1

# The in-game menu over the map, Save, and slot 1 over the bakery.
xdotool mousemove 770 420 mousedown 3 sleep 0.1 mouseup 3
wait_shows "the in-game menu" 301 166 "$frame"
xdotool mousemove 400 195 mousedown 1 sleep 0.1 mouseup 1
wait_shows "the save slots" 21 21 "$frame" 35 75 "$title_bar" 50 90 "60,60,70"
xdotool mousemove 300 100 mousedown 1 sleep 0.1 mouseup 1
# Slot 1's thumbnail: the map, its water at the left.
wait_shows "slot 1's thumbnail of the map" 45 125 "$water"
cp "$work/shot.png" "$work/slots.png"
xdotool mousemove 770 560 mousedown 3 sleep 0.1 mouseup 3
sleep 0.5
xdotool mousemove 770 560 mousedown 3 sleep 0.1 mouseup 3
wait_shows "the map again, nothing chosen" 300 200 "$grass" 301 166 "$grass" 21 21 "$water"
sleep 2
shows 300 200 "$grass" 60 300 "$water" || screen_fail "the map went on by itself: $last_seen"
echo "seen: the map still waits"

# The close box asks; X says no, and the map stays.
quit_question
xdotool key x
wait_shows "the map after No" 251 231 "$grass" 300 200 "$grass"
quit_question
xdotool mousemove 335 330 mousedown 1 sleep 0.1 mouseup 1
wait "$pid"
status=$?
[ $status -eq 32 ] || screen_fail "the first run ended with $status, expected 32"
echo "seen: Yes ended the first run"

# The next run on the same folder continues from slot 1.
"$program" "$screen_work/game" >"$screen_work/program2.log" 2>&1 &
pid=$!
wait_shows "the title again" 285 255 "$title_bar" 285 311 "$title_bar"
xdotool mousemove 400 328 mousedown 1 sleep 0.1 mouseup 1
wait_shows "the load slots" 21 21 "$frame" 45 125 "$water"
xdotool mousemove 300 100 mousedown 1 sleep 0.1 mouseup 1
wait_shows "the map loaded" 300 200 "$grass" 60 300 "$water" 21 21 "$water"
sleep 1
xdotool mousemove 600 190 mousedown 1 sleep 0.1 mouseup 1
wait_shows "the library's page on the street" 300 200 "$street" 35 475 "220,220,240"
quit_question
# It opens with No lit under the mouse: the first arrow moves to Yes.
xdotool key Left
wait_shows "Yes lit by the arrows" 285 315 "200,140,50"
xdotool key Return
wait "$pid"
status=$?
[ $status -eq 32 ] || screen_fail "the second run ended with $status, expected 32"
echo "seen: Yes by the keys ended the second run"
