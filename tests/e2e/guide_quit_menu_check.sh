#!/usr/bin/env bash
# The guide's quit menu (docs/scripting.md, "The quit menu"), taken from the
# guide as printed after the start-up of its whole small game, answering the
# close box of a window manager (WM_DELETE_WINDOW, sent by wm_close) in a
# virtual X display: the question over a waiting page, which a click beside
# it does not turn; no, a right click, and the close box a second time; yes;
# and, without the menu, the close box ending the game at once.
# Usage: guide_quit_menu_check.sh PROGRAM WM_CLOSE_TOOL GUIDE WORK_DIR.
# Exits 77 (skipped) when no X server can be started here.
set -u
program=$1
wmclose=$2
guide=$3
work=$4
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# Fenced block N (from 1) under the heading, up to the next heading.
block() {
  awk -v h="$1" -v want="$2" '
    $0 == h { on = 1; next }
    on && /^#/ { exit }
    on && /^```/ { fence = !fence; if (fence) n++; next }
    on && fence && n == want { print }' "$guide"
}

# A game folder: the whole small game's start-up to its text window's
# defaults, RECIPE, then a page that waits; once it is turned the
# background goes brown.
make_game() {
  local dir=$1 recipe=$2
  mkdir -p "$dir/Script" "$dir/Graph"
  {
    block "## A whole small game" 1 | sed '/^{30 \\FontCol(/q'
    printf '%s' "$recipe"
    printf '%s\n' 'IPageStart 1' '{30 \e終わりますか？}' 'IPageEnd 30' 'SFillR 9, 0, 0, 800, 600, 0xFF806040' \
      'RedrawAll' ':idle' 'Wait 1' 'Jump "idle"'
  } | iconv -f UTF-8 -t CP932 >"$dir/Script/_system.qbs"
  # The sheet as the guide lays it out: the frame (a light edge around a
  # dark field), the items resting (blue) and lit (gold), on green.
  convert -size 300x220 xc:'rgb(0,255,0)' -fill 'rgb(230,230,255)' -draw 'rectangle 0,0 299,139' \
    -fill 'rgb(20,30,60)' -draw 'rectangle 3,3 296,136' -fill 'rgb(60,70,130)' -draw 'rectangle 0,140 219,179' \
    -fill 'rgb(200,140,50)' -draw 'rectangle 0,180 219,219' "PNG24:$dir/Graph/quit.png"
}

recipe=$(block "### The quit menu" 1)
[ -n "$recipe" ] || { echo "FAILED: no recipe under The quit menu in $guide"; exit 1; }
make_game "$work/source" "$recipe
"
export XDG_RUNTIME_DIR="$work"
export SDL_AUDIODRIVER=dummy

close_box() {
  local id
  for id in $(xdotool search --pid $pid 2>/dev/null); do "$wmclose" "$id"; done
}

# Waits up to 20 s for the program to end with status WANT.
expect_end() {
  local what=$1 want=$2
  for _ in $(seq 1 "$(tries 80)"); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  kill -0 $pid 2>/dev/null && screen_fail "$what: the game did not end"
  wait $pid
  local status=$?
  [ $status -eq "$want" ] || screen_fail "$what: exit status $status, expected $want"
  echo "seen: $what: the game ended with status $want"
}

waiting="20 20 32,48,64"
# The frame's edge at its corner (250, 230), はい at (300, 330) and いいえ at
# (430, 330) resting.
question="251 231 230,230,255 260 240 20,30,60 300 330 60,70,130 430 330 60,70,130"
gone="251 231 32,48,64 300 330 32,48,64"

screen_launch "$program" "$work/source"
xdotool mousemove 100 100
wait_shows "the page waits" $waiting
sleep 1

close_box
wait_shows "the close box's question over the page" $question
# Modal: a click beside it turns no page.
xdotool click 1
sleep 1
shows $question $waiting || screen_fail "a click beside the question: $last_seen"
echo "seen: a click beside the question did nothing"
xdotool mousemove 430 330
wait_shows "いいえ lit" 430 330 "200,140,50" 300 330 "60,70,130"
xdotool click 1
wait_shows "いいえ: the question gone" $gone $waiting
sleep 1
shows $waiting || screen_fail "いいえ turned the page: $last_seen"
kill -0 $pid 2>/dev/null || screen_fail "いいえ ended the game"
echo "seen: いいえ went back to the waiting page"

xdotool mousemove 100 100
close_box
wait_shows "the question again" $question
xdotool mousemove 100 100 click 3
wait_shows "a right click: the question gone" $gone $waiting

close_box
wait_shows "the question once more" $question
close_box
expect_end "the close box a second time" 32

# Yes, on the next run.
"$program" "$work/game" >"$work/program2.log" 2>&1 &
pid=$!
xdotool mousemove 100 100
wait_shows "the page waits, second run" $waiting
close_box
wait_shows "the question, second run" $question
xdotool mousemove 300 330
wait_shows "はい lit" 300 330 "200,140,50" 430 330 "60,70,130"
xdotool click 1
expect_end "はい" 32

# Without the menu the close box ends the game at once.
make_game "$work/plain" ""
"$program" "$work/plain" >"$work/program3.log" 2>&1 &
pid=$!
wait_shows "the page waits, no quit menu" $waiting
close_box
expect_end "the close box of a game without a quit menu" 32
