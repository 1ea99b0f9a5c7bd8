#!/usr/bin/env bash
# Plays the backlog game (made here by the backlog_game tool) in a virtual X
# display: a choice by the mouse, two page turns, then the message-window
# button opens the backlog screen, which must appear where the script placed
# it, in its pictures' colours, with the replayed page's text; its scroll-up
# button scrolls back two pages and the right button closes it.
# Usage: backlog_screen_check.sh PROGRAM BACKLOG_GAME_TOOL WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
maker=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
"$maker" "$work/made" || { echo "FAILED: the game could not be made"; exit 1; }
screen_launch "$program" "$work/made"

background="40,40,40"
panel="20,30,90"
thumb="255,200,0"

# The choice waits: its right item lights under the mouse and a click takes it.
wait_shows "the choice" 400 100 "$background" 400 230 "$background"
xdotool mousemove 400 280
wait_shows "the lit item" 300 300 "0,0,200"
xdotool click 1
# Page 1 (one letter); a click shows page 2 (twenty letters), another page 3
# (ten); a letter is 6 pixels wide.
sleep 0.5
xdotool mousemove 400 100 click 1
wait_white "page 2" 40x20+80+442 -gt 5
sleep 0.5
xdotool click 1
for _ in $(seq 1 "$(tries 120)"); do
  screen_shot
  [ "$(white_pixels 40x20+80+442)" -eq 0 ] && [ "$(white_pixels 40x20+10+442)" -gt 5 ] && break
  sleep 0.25
done
[ "$(white_pixels 40x20+80+442)" -eq 0 ] || screen_fail "the click did not turn to page 3"
echo "seen: page 3"

# The window button lights under the mouse; its click opens the backlog.
xdotool mousemove 760 470
wait_shows "the hovered window button" 725 453 "0,255,0"
xdotool click 1
# The panel from (100, 80), its thumb on the third of three entries, the
# close button in its normal state, and the newest page's text.
wait_shows "the backlog screen" 100 80 "$panel" 99 79 "$background" 699 479 "$panel" 700 480 "$background" \
  110 300 "$panel" 670 400 "$thumb" 670 300 "$panel" 630 100 "200,0,0"
[ "$(white_pixels 520x160+120+120)" -gt 5 ] || screen_fail "the backlog shows no text"
echo "seen: the replayed page's text"

# Two clicks on scroll-up: the thumb goes to the first entry, the text is
# the first page's single letter.
xdotool mousemove 670 106 click 1
sleep 0.5
xdotool click 1
wait_shows "the first page in the backlog" 670 150 "$thumb" 670 400 "$panel"
# The backlog puts the replayed text 30 pixels in and 8 down.
[ "$(white_pixels 30x160+120+120)" -eq 0 ] || screen_fail "text left of where the backlog puts it"
[ "$(white_pixels 200x160+160+120)" -eq 0 ] || screen_fail "more than the first page's letter in the backlog"
[ "$(white_pixels 10x40+150+120)" -gt 0 ] || screen_fail "the first page's letter is missing"
echo "seen: the first page's text"

# The right button closes it.
xdotool mousemove 400 300 click 3
wait_shows "the backlog closed" 110 300 "$background" 670 150 "$background"

screen_close_expect 32
