#!/usr/bin/env bash
# Plays the sample twice in a virtual X display as a player does. The close
# box (a window manager's WM_DELETE_WINDOW) on the title and on a page opens
# the quit menu, whose no goes back to the game; a typed name shows its
# blinking caret; Ctrl held from the first page skips to the choice and
# letting it go there ends skip; the backlog scrolled up shows the first
# page's words alone and scrolled down the second page's as before; the
# close box's yes ends the game with status 32, and the pages read are in
# the global save for the second run, which plays to its first page.
# Usage: sample_player_check.sh PROGRAM SAMPLE_DIR WM_CLOSE_TOOL WORK_DIR.
# Exits 77 (skipped) when no X server can be started here.
set -u
program=$1
sample=$2
wmclose=$3
work=$4
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
screen_launch "$program" "$sample"
# A player's first run: nothing read yet.
rm -f "$work/game/KZ7V_gbl.dat"

# The close box of the program's window, as a window manager's is.
close_box() {
  local id
  for id in $(xdotool search --pid $pid 2>/dev/null); do "$wmclose" "$id"; done
}

# The pixel X Y of the last screenshot as "R,G,B".
seen_at() {
  convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

# Waits up to 60 s for the game to end on the answer WHAT gave; sets status.
# A yes that went unheard fails the check, saying so, instead of holding it
# until the test is timed out.
wait_end() {
  for _ in $(seq 1 "$(tries 240)"); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  kill -0 $pid 2>/dev/null && screen_fail "the game did not end on $1"
  wait $pid
  status=$?
}

# Waits up to 60 s for the screen to stop showing the points.
wait_hides() {
  local what=$1
  shift
  for _ in $(seq 1 "$(tries 240)"); do
    shows "$@" || { echo "seen: $what"; return 0; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  screen_fail "$what: still shown"
}

# The quit menu's frame and its two bars at (300, 240); no is the cross at
# (400, 330), yes the ring at (400, 280).
quit_menu="300 240 230,230,255 320 260 60,70,130 320 310 60,70,130"
item_bar="60,70,130"

# The title and its menu, the pointer away from it.
xdotool mousemove 20 20
wait_shows "title menu" 300 375 "230,230,255" 320 395 "$item_bar" 320 545 "$item_bar"
title_under_quit=$(seen_at 320 260)

close_box
wait_shows "the close box's quit menu over the title" $quit_menu
sleep 1
kill -0 $pid 2>/dev/null || screen_fail "one press of the close box ended the game"
# The title menu beneath takes no hover and no click while the question
# stands: its first item, outside the quit frame, neither lights nor starts.
xdotool mousemove 400 415
sleep 0.5
xdotool click 1
sleep 1
shows 320 395 "$item_bar" 300 375 "230,230,255" $quit_menu ||
  screen_fail "the title menu beneath the quit menu took the click: $last_seen"
echo "seen: the title menu beneath the question took no click"
xdotool mousemove 400 330 click 1
wait_shows "no: the title again" 320 260 "$title_under_quit" 320 395 "$item_bar"
kill -0 $pid 2>/dev/null || screen_fail "the game ended on no"

# Start; the name field: the caret at its start, then after "Sora" (12
# pixels a letter) where the next letter goes, blinking.
xdotool mousemove 400 415
wait_shows "the title menu's start lit" 320 395 "200,140,50"
xdotool click 1
wait_shows "name entry" 150 340 "230,230,255" 152 342 "30,40,90" 100 100 "0,0,0"
xdotool mousemove 20 20
wait_shows "the caret at the empty field's start" 160 350 "255,255,255" 161 365 "255,255,255"
xdotool type --delay 50 "Sora"
wait_white "the typed name in the field" 480x48+160+346 -gt 30 40
wait_shows "the caret after the name" 208 350 "255,255,255" 209 365 "255,255,255"
wait_hides "the caret blinking off" 208 350 "255,255,255" 209 365 "255,255,255"
wait_shows "the caret blinking on" 208 350 "255,255,255" 209 365 "255,255,255"
cp "$work/shot.png" "$work/name-caret.png"
xdotool key Return

# The first page typed; the close box there asks too, and no goes back.
wait_shows "room" 100 100 "189,167,130" 600 150 "150,200,240"
wait_white "the first page typed to its end" 24x30+304+485 -gt 5 240
room_under_quit=$(seen_at 320 260)
close_box
wait_shows "the close box's quit menu over the page" $quit_menu
sleep 1
kill -0 $pid 2>/dev/null || screen_fail "one press of the close box ended the game"
xdotool mousemove 400 330 click 1
wait_shows "no: the page again" 320 260 "$room_under_quit"

# The backlog on the first page: its words, as the white of the text area.
text_area=720x144+40+100
white_mask() { convert "$1" -crop $text_area +repage -fill black +opaque white "$2"; }
# Waits up to 30 s for the text area's white to be that of mask FILE;
# leaves the pixels that differ in differing.
wait_text_like() {
  local what=$1 file=$2
  differing=""
  for _ in $(seq 1 "$(tries 120)"); do
    if screen_shot; then
      white_mask "$work/shot.png" "$work/backlog-now.png"
      differing=$(compare -metric AE "$file" "$work/backlog-now.png" null: 2>&1)
      [ "${differing%% *}" = "0" ] && { echo "seen: $what"; return 0; }
    fi
    sleep 0.25
  done
  cp "$work/shot.png" "$work/backlog-failed.png"
  screen_fail "$what: $differing pixels of the text differ"
}
open_backlog() {
  xdotool mousemove 730 570
  wait_shows "the backlog button lit" 704 561 "210,150,60"
  xdotool click 1
  wait_shows "the backlog" 21 200 "230,230,255" 400 61 "230,230,255"
  wait_white "$1 in the backlog" $text_area -gt 100 40
  # The words stand once two looks a moment apart agree.
  sleep 0.5
  screen_shot && white_mask "$work/shot.png" "$2"
  wait_text_like "$1 in the backlog, standing" "$2"
}
open_backlog "the first page" "$work/backlog-first.png"
xdotool mousemove 400 300 click 3
wait_shows "the room again" 21 200 "199,174,130"
xdotool mousemove 20 20

# Ctrl held: the page passes to the choice, which waits, the skip button
# green; Ctrl let go there, skip ends and the button is blue again.
skip_on="60,140,90"
skip_off="60,80,150"
xdotool keydown Control_L
wait_white "the choice's second answer" 264x24+64+524 -gt 100
wait_shows "skip on at the choice" 512 561 "$skip_on"
xdotool keyup Control_L
wait_shows "skip off once Ctrl is let go" 512 561 "$skip_off"
xdotool mousemove 200 538
wait_shows "the choice's second answer lit" 58 522 "32,128,96"
xdotool click 1
# The second page types and waits: skip does not pass it.
wait_white "second page" 460x40+40+450 -gt 50
xdotool mousemove 20 20
sleep 2
wait_white "the second page still waiting" 460x40+40+450 -gt 50 4
shows 512 561 "$skip_off" || screen_fail "skip came back on: $last_seen"

# The backlog at the second page, then one page up: the first page's
# words exactly as they were seen alone, not typed over the second's; and
# down again: the second page's as before.
open_backlog "the second page" "$work/backlog-second.png"
xdotool mousemove 760 114 click 1
wait_text_like "scrolled up, the first page alone" "$work/backlog-first.png"
xdotool mousemove 760 346 click 1
wait_text_like "scrolled down, the second page again" "$work/backlog-second.png"
xdotool mousemove 400 300 click 3
wait_shows "the room again" 21 200 "199,174,130"

# The close box, and yes: the end, with status 32.
close_box
wait_shows "the quit menu" $quit_menu
xdotool mousemove 400 280
wait_shows "the quit menu's yes lit" 320 260 "200,140,50"
xdotool click 1
wait_end "the close box's yes"
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
echo "seen: yes ended the game with status 32"

# The pages read are in the global save: bits 1 and 2 of its first byte of
# read marks (offset 28).
[ -f "$work/game/KZ7V_gbl.dat" ] || screen_fail "no global save after the first run"
marks=$(od -An -tu1 -j28 -N1 "$work/game/KZ7V_gbl.dat" | tr -d ' ')
[ $((marks & 6)) -eq 6 ] || screen_fail "pages 1 and 2 are not marked read (read byte $marks)"
echo "seen: pages 1 and 2 read in the global save"

# The second run, on the same folder: to its first page, which stays read.
"$program" "$work/game" >"$work/program2.log" 2>&1 &
pid=$!
xdotool mousemove 20 20
wait_shows "title menu, second run" 300 375 "230,230,255" 320 395 "$item_bar"
xdotool mousemove 400 415
wait_shows "the title menu's start lit" 320 395 "200,140,50"
xdotool click 1
wait_shows "name entry" 150 340 "230,230,255"
xdotool key Return
wait_white "the first page, second run" 24x30+304+485 -gt 5 240
close_box
wait_shows "the quit menu" $quit_menu
xdotool mousemove 400 280
wait_shows "the quit menu's yes lit, second run" 320 260 "200,140,50"
xdotool click 1
wait_end "the close box's yes, second run"
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
marks=$(od -An -tu1 -j28 -N1 "$work/game/KZ7V_gbl.dat" | tr -d ' ')
[ $((marks & 6)) -eq 6 ] || screen_fail "the second run lost the read marks (read byte $marks)"
echo "seen: the read marks kept through the second run"
