#!/usr/bin/env bash
# The popup menus' game (made by the popup_game tool) with a loop that never
# waits and never ends once the title's first item is chosen, played in a
# virtual X display, its quit menu modal and not. The close box (a window
# manager's WM_DELETE_WINDOW, sent by wm_close) and SIGTERM each open the
# quit menu over the loop; the menu answers a click and Return at once: no
# takes it off the screen and the loop goes on (the next end asks again),
# yes ends the game with status 32. X or a right click just before the end
# is asked answers nothing: the question stays, and a second SIGTERM ends the
# game.
# Usage: quit_menu_loop_screen_check.sh PROGRAM POPUP_GAME_TOOL WM_CLOSE_TOOL
# WORK_DIR. Exits 77 (skipped) when no X server can be started here.
set -u
program=$1
tool=$2
wmclose=$3
work=$4
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
"$tool" "$work/made" || { echo "FAILED: popup_game could not write the game"; exit 1; }

# Once a frame composed after the choice (the menu gone) is on the screen,
# the game counts in register 108 for good. A count of ticks would not do:
# a busy machine runs several ticks a frame, and the loop would take the
# game before any frame showed the menu gone. From the tick after the
# choice's, RedrawWait passes only after a frame composed since.
script="$work/made/Script/_system.qbs"
perl -0pi -e 's/:idle\nWait 1\n/:idle\nWait 1\nRedrawWait\n:a\n\@108 = \@108 + 1\nJump "a"\n/' "$script"
grep -q '^Jump "a"$' "$script" || { echo "FAILED: the loop could not be written into the game"; exit 1; }
# Menu 1, the quit menu, is written first: its flags lose the modal bit.
cp -r "$work/made" "$work/made_not_modal"
perl -0pi -e 's/0x82000000/0x80000000/' "$work/made_not_modal/Script/_system.qbs"
# The same two with a cancel that closes the quit menu (its word 4 0x100).
for variant in made made_not_modal; do
  cp -r "$work/$variant" "$work/${variant}_cancel"
  perl -0pi -e 's/2, 0, 0, 0, 0, 0x1FF/2, 0, 0, 0x100, 0, 0x1FF/' "$work/${variant}_cancel/Script/_system.qbs"
  grep -q '0x100, 0, 0x1FF' "$work/${variant}_cancel/Script/_system.qbs" || {
    echo "FAILED: the quit menu's cancel could not be written"
    exit 1
  }
done

# The colours and places of tests/support/popup_game.h: the title menu's
# first item at (320, 260); the quit menu at (150, 100), yes at (170, 120)
# and no at (170, 170), each 160 x 40.
backdrop="90,30,30"
frame="40,60,200"
first="200,200,40"
second="40,180,180"
first_lit="250,120,20"
second_lit="240,40,240"
quit_menu="150 100 $frame 349 219 $frame 170 120 $first 170 170 $second"
quit_menu_gone="150 100 $backdrop 170 120 $backdrop 170 170 $backdrop 349 219 $backdrop"

# The two ways to ask for the end, the pointer first moved off the menu's
# place so that its items show unlit.
close_box() {
  local id
  xdotool mousemove 600 500
  for id in $(xdotool search --pid $pid 2>/dev/null); do "$wmclose" "$id"; done
}
sigterm() {
  xdotool mousemove 600 500
  kill -TERM $pid
}

# Starts the game and chooses the title's first item, which starts the loop.
start_loop() {
  rm -rf "$screen_work/game"
  screen_launch "$program" "$1"
  wait_shows "title menu" 300 240 "$frame" 320 260 "$first"
  xdotool mousemove 400 280
  wait_shows "first item lit" 320 260 "$first_lit"
  xdotool click 1
  wait_shows "title menu gone, the loop running" 300 240 "$backdrop" 320 260 "$backdrop"
  # Let the loop take the game before the first end is asked.
  sleep 1
}

# Answers the open quit menu: ITEM yes or no, by click or Return.
answer() {
  local item=$1 how=$2
  if [ "$item" = yes ]; then
    xdotool mousemove 250 140
    wait_shows "yes lit" 170 120 "$first_lit"
  else
    xdotool mousemove 250 190
    wait_shows "no lit" 170 170 "$second_lit"
  fi
  if [ "$how" = click ]; then xdotool click 1; else xdotool key Return; fi
}

# Waits up to 60 s for the program to end; checks its status is 32.
expect_end() {
  for _ in $(seq 1 "$(tries 240)"); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  kill -0 $pid 2>/dev/null && screen_fail "$1: the game did not end"
  wait $pid
  local status=$?
  [ $status -eq 32 ] || screen_fail "$1: exit status $status, expected 32"
  echo "seen: $1 ended the game with status 32"
}

echo "modal quit menu"
start_loop "$work/made"
close_box
wait_shows "the close box's quit menu over the loop" $quit_menu
answer no click
wait_shows "no, clicked, took the menu off the screen" $quit_menu_gone
kill -0 $pid 2>/dev/null || screen_fail "no ended the game"
sigterm
wait_shows "SIGTERM's quit menu after no" $quit_menu
answer yes click
expect_end "yes, clicked,"

echo "quit menu not modal"
start_loop "$work/made_not_modal"
sigterm
wait_shows "SIGTERM's quit menu over the loop" $quit_menu
answer no Return
wait_shows "no, by Return, took the menu off the screen" $quit_menu_gone
kill -0 $pid 2>/dev/null || screen_fail "no ended the game"
close_box
wait_shows "the close box's quit menu after no" $quit_menu
answer yes Return
expect_end "yes, by Return,"

# A cancel pressed while the loop holds the tick, just before the end is
# asked, waits with the end and came before the question: it answers none.
# CANCEL is the key or click, ASK the way the end is asked.
cancel() {
  xdotool mousemove 600 500
  if [ "$1" = X ]; then xdotool key x; else xdotool click 3; fi
}
cancel_then_ask() {
  local key=$1 ask=$2
  cancel "$key"
  "$ask"
  wait_shows "the quit menu asked by $ask just after $key" $quit_menu
  sleep 1
  shows $quit_menu || screen_fail "$key just before $ask answered the question: $last_seen"
  echo "seen: $key just before $ask left the question up"
}
for variant in made_cancel:X:close_box:right:sigterm made_not_modal_cancel:right:close_box:X:sigterm; do
  IFS=: read -r game key1 ask1 key2 ask2 <<<"$variant"
  echo "a cancel just before the end, $game"
  start_loop "$work/$game"
  cancel_then_ask "$key1" "$ask1"
  answer no click
  wait_shows "no took the menu off the screen" $quit_menu_gone
  kill -0 $pid 2>/dev/null || screen_fail "no ended the game"
  cancel_then_ask "$key2" "$ask2"
  kill -TERM $pid
  expect_end "a second SIGTERM"
done
