#!/usr/bin/env bash
# The sample's full-screen switch clicked in a virtual 1024 x 768 screen,
# with held clicks (press, a pause, release) as a player's hand makes them:
# under openbox every click turns the switch, full screen fills the screen
# and the window comes back at 800 x 600, also after a minimise and a
# restore, and Alt+Enter turns the open panel's switch with the mode;
# without a window manager the window keeps its size, full screen shows the
# whole picture scaled into it and every click is taken too, also after the
# window was unmapped and mapped again, five full-screen cycles and
# Alt+Enter twice.
# Each row is judged by what the game draws (the switch's knob) and by the
# window's real size. Prints every row, fails when any failed.
# Usage: mode_switch_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server or no openbox is here.
set -u
program=$1
sample=$2
work=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ] && ! command -v openbox >/dev/null 2>&1; then
  echo "SKIPPED: openbox is missing"
  exit 77
fi
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0

# The sample's panel over a brown screen.
part_game "$sample" config <<'GAME'
ExtCall "config", "apply"
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
Wait 1
RedrawWait
ExtCall "config", "run"
:idle
Wait 1
Jump "idle"
GAME

failed=0

# Screen point of a game point, the picture scaled to fit the window and
# centred (1:1 in an 800 x 600 window): sets sx, sy.
to_screen() {
  read -r sx sy < <(awk -v x="$1" -v y="$2" -v wx="$wx" -v wy="$wy" -v ww="$ww" -v wh="$wh" 'BEGIN {
    s = ww / 800; if (wh / 600 < s) s = wh / 600
    printf "%d %d\n", wx + (ww - 800 * s) / 2 + (x + 0.5) * s, wy + (wh - 600 * s) / 2 + (y + 0.5) * s }')
}

# The screen as raw bytes R, G, B, read a pixel at a time: quicker than
# asking convert for each point.
raw_shot() { import -window root -depth 8 "rgb:$work/shot.rgb" 2>/dev/null; }
pixel() {
  od -An -tu1 -j $((($2 * ${SCREEN_SIZE%x*} + $1) * 3)) -N3 "$work/shot.rgb" | awk '{ printf "%s,%s,%s", $1, $2, $3 }'
}

# Whether the screen shows the game's "X Y R,G,B" points through the
# window's present geometry, which must be WxH.
shows_game() {
  local size=$1 x y want
  shift
  window_geometry || { last_seen="no window shown"; return 1; }
  [ "${ww}x$wh" = "$size" ] || { last_seen="window ${ww}x$wh at $wx,$wy"; return 1; }
  raw_shot || return 1
  while [ $# -ge 3 ]; do
    x=$1 y=$2 want=$3
    shift 3
    to_screen "$x" "$y"
    seen=$(pixel "$sx" "$sy")
    [ "$seen" = "$want" ] || { last_seen="game point ($x, $y) at ($sx, $sy) is $seen, expected $want (window ${ww}x$wh at $wx,$wy)"; return 1; }
  done
}

# ROW SIZE POINTS...: waits up to 6 s (TRIES / 4 s) for them; reports the row.
expect_row() {
  local row=$1
  shift
  for _ in $(seq 1 "${TRIES:-24}"); do
    if shows_game "$@"; then
      echo "row $row: ok"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  echo "row $row: FAILED: $last_seen"
  convert -size "$SCREEN_SIZE" -depth 8 "rgb:$work/shot.rgb" "$work/failed-$row.png" 2>/dev/null
  failed=1
  return 1
}

# A held click on a game point through the window as it stands.
held_click() {
  window_geometry || return 1
  to_screen "$1" "$2"
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}

# The brown screen's corners, the panel's frame and its close button, and
# the switch's knob: off is grey on the left, on is blue.
frame="5 5 128,96,64 794 594 128,96,64 161 121 230,230,255 506 440 60,76,140"
switch_off="$frame 390 374 200,200,208"
switch_on="$frame 390 374 96,160,224"
click_switch() { held_click 410 374; }
# Alt+Enter with the pointer over the panel, away from the switch.
alt_enter() {
  window_geometry || return 1
  to_screen 300 300
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool key --clearmodifiers alt+Return
}

# One program run: launches it and waits for the panel in a window.
start_run() {
  rm -rf "$work/game"
  screen_launch "$program" "$game"
  TRIES=120 expect_row "$1" 800x600 $switch_off
}

# Under openbox.
openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
full=1024x768
start_run "wm: the panel in a window" || screen_fail "no panel"
click_switch && expect_row "wm: click 1 turns full screen on" $full $switch_on
click_switch && expect_row "wm: click 2 in full screen turns it off" 800x600 $switch_off
click_switch && expect_row "wm: click 3 turns it on again" $full $switch_on
click_switch && expect_row "wm: click 4 turns it off again" 800x600 $switch_off
window_geometry && xdotool windowminimize "$wid"
for _ in $(seq 1 40); do
  xwininfo -id "$wid" 2>/dev/null | grep -q 'IsViewable' || break
  sleep 0.1
done
xdotool windowactivate "$wid" 2>/dev/null || xdotool windowmap "$wid"
expect_row "wm: restored after a minimise" 800x600 $switch_off
click_switch && expect_row "wm: click 5 after the restore turns it on" $full $switch_on
click_switch && expect_row "wm: click 6 turns it off" 800x600 $switch_off
# Alt+Enter changes the mode under the open panel: its switch follows.
alt_enter && expect_row "wm: Alt+Enter turns full screen on, the switch follows" $full $switch_on
alt_enter && expect_row "wm: Alt+Enter again turns it off, the switch follows" 800x600 $switch_off
screen_stop
wait "$pid" 2>/dev/null
cp "$work/program.log" "$work/program-wm.log"
kill "$openbox_pid" 2>/dev/null
wait "$openbox_pid" 2>/dev/null

# Without a window manager nobody makes the window bigger: full screen
# is the whole picture in it.
start_run "no wm: the panel in a window" || screen_fail "no panel"
click_switch && expect_row "no wm: click 1 turns full screen on" 800x600 $switch_on
click_switch && expect_row "no wm: click 2 in full screen turns it off" 800x600 $switch_off
click_switch && expect_row "no wm: click 3 turns it on again" 800x600 $switch_on
click_switch && expect_row "no wm: click 4 turns it off again" 800x600 $switch_off
# Unmapped and mapped again, nobody gives the window the focus: it still
# takes the click.
window_geometry && xdotool windowunmap "$wid"
sleep 0.5
xdotool windowmap "$wid"
expect_row "no wm: mapped again" 800x600 $switch_off
click_switch && expect_row "no wm: click 5 after the map turns it on" 800x600 $switch_on
click_switch && expect_row "no wm: click 6 turns it off" 800x600 $switch_off
for n in 7 9 11; do
  click_switch && expect_row "no wm: click $n turns it on" 800x600 $switch_on
  click_switch && expect_row "no wm: click $((n + 1)) turns it off" 800x600 $switch_off
done
alt_enter && expect_row "no wm: Alt+Enter turns full screen on, the switch follows" 800x600 $switch_on
alt_enter && expect_row "no wm: Alt+Enter again turns it off" 800x600 $switch_off
click_switch && expect_row "no wm: a click after all that is taken" 800x600 $switch_on
[ $failed -eq 0 ] || screen_fail "some rows failed"
echo "seen: every click taken, with and without a window manager"
