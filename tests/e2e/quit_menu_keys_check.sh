#!/usr/bin/env bash
# The sample's quit menu answered with the keyboard alone, under openbox in
# a virtual X display: Alt+F4 (the window manager's close) asks over the
# title menu; Down lights yes (the default), Down again no, Up yes again;
# Return on no takes the question away and the game goes on; asked again,
# Down and Z on yes end the game with status 32. The pointer rests away
# from both menus, so only the keys light anything.
# Usage: quit_menu_keys_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server or no openbox is here.
set -u
program=$1
sample=$2
work=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ] && ! command -v openbox >/dev/null 2>&1; then
  echo "SKIPPED: openbox is missing"
  exit 77
fi
# Room for the window and its frame.
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

start_wm openbox
screen_launch "$program" "$sample"
trap 'screen_stop; kill $wm_pid 2>/dev/null' EXIT
picture_origin

bar="60,70,130"
lit="200,140,50"
# The quit menu's frame; yes is the ring at (320, 260), no the cross at (320, 310).
quit_menu=$(at 300 240 230,230,255 320 260 $bar 320 310 $bar)
yes_lit=$(at 320 260 $lit 320 310 $bar)
no_lit=$(at 320 260 $bar 320 310 $lit)
title_menu=$(at 300 375 230,230,255 320 395 $bar)

rest_pointer
# shellcheck disable=SC2086
wait_shows "title menu" $title_menu
sleep 1
# What the question's frame corner covers: the title's picture.
screen_shot
x=$((left + 300)) y=$((top + 240))
beneath=$(convert "$work/shot.png" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:)

ask() {
  rest_pointer
  xdotool key alt+F4
  # shellcheck disable=SC2086
  wait_shows "the quit menu over the title, $1" $quit_menu
}

# shellcheck disable=SC2086
{
  ask "first"
  xdotool key Down
  wait_shows "Down: yes lit" $yes_lit
  xdotool key Down
  wait_shows "Down again: no lit" $no_lit
  xdotool key Up
  wait_shows "Up: yes lit again" $yes_lit
  xdotool key Down
  wait_shows "Down: no lit again" $no_lit
  xdotool key Return
  wait_shows "Return on no: the question gone, the title menu there" $(at 300 240 "$beneath") $title_menu
}
sleep 1
kill -0 "$pid" 2>/dev/null || screen_fail "no ended the game"
echo "seen: no went back to the title"

ask "second"
# shellcheck disable=SC2086
xdotool key Down
# shellcheck disable=SC2086
wait_shows "Down: yes lit, second time" $yes_lit
xdotool key z
for _ in $(seq 1 "$(tries 80)"); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$pid" 2>/dev/null && screen_fail "Z on yes did not end the game"
wait "$pid"
status=$?
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
echo "seen: Z on yes ended the game with status 32"
