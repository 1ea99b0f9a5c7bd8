#!/usr/bin/env bash
# Full screen on a wide virtual screen (1280 x 720: the picture 960 x 720
# between two black bands) and back, by Alt+Enter as a player presses it:
# - over a band the cursor position the script reads stays on the picture
#   (0 at the left band, 799 at the right one, 0 and 599 at the top and
#   bottom of the picture), and a click there is not taken;
# - back in a window, the window stands exactly where it stood, under
#   openbox and under icewm;
# - the window is the same X window throughout: no switch makes a new one.
# The game paints its upper half in a colour that says %MouseX (blue and
# green: x + 256) and its lower half one that says %MouseY, and counts the
# left clicks in the red of both halves. Prints every row, fails when any
# failed.
# Usage: full_screen_return_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server, no openbox or no icewm is here.
set -u
program=$1
sample=$2
work=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ]; then
  for wm in openbox icewm; do
    command -v "$wm" >/dev/null 2>&1 || { echo "SKIPPED: $wm is missing"; exit 77; }
  done
fi
export SCREEN_SIZE=1280x720
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0

part_game "$sample" <<'GAME'
SMake 9, 800, 600, 0
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
@100 = 0
@101 = 0
:loop
@102 = %MouseBL != 0
If @102 == @101, "painted"
@101 = @102
@100 = @100 + @102
:painted
SFillR 9, 0, 0, 800, 300, 0xFF000000 + @100 * 0x10000 + %MouseX + 256
SFillR 9, 0, 300, 800, 300, 0xFF000000 + @100 * 0x10000 + %MouseY + 256
RedrawAll
Wait 1
Jump "loop"
GAME

failed=0

raw_shot() { import -window root -depth 8 "rgb:$work/shot.rgb" 2>/dev/null; }
pixel() {
  od -An -tu1 -j $((($2 * 1280 + $1) * 3)) -N3 "$work/shot.rgb" | awk '{ printf "%s,%s,%s", $1, $2, $3 }'
}

# What the game says, read at screen points inside its upper and lower
# halves: sets clicks, mx, my.
read_game() {
  raw_shot || return 1
  local top bottom
  top=$(pixel "$1" "$2")
  bottom=$(pixel "$3" "$4")
  clicks=${top%%,*}
  mx=$(awk -F, '{ print $2 * 256 + $3 - 256 }' <<<"$top")
  my=$(awk -F, '{ print $2 * 256 + $3 - 256 }' <<<"$bottom")
}

# ROW WANT-X WANT-Y WANT-CLICKS TOP-POINT BOTTOM-POINT: waits up to 6 s.
expect_game() {
  local row=$1 want="$2 $3 $4"
  shift 4
  for _ in $(seq 1 "$(tries 24)"); do
    read_game "$@" && [ "$mx $my $clicks" = "$want" ] && { echo "row $row: ok"; return 0; }
    sleep 0.25
  done
  echo "row $row: FAILED: the game reads x $mx, y $my and $clicks clicks, expected $want"
  failed=1
}

# ROW SIZE: waits up to 6 s for the window's size.
expect_size() {
  for _ in $(seq 1 "$(tries 24)"); do
    window_geometry && [ "${ww}x$wh" = "$2" ] && { echo "row $1: ok"; return 0; }
    sleep 0.25
  done
  echo "row $1: FAILED: window ${ww:-?}x${wh:-?}, expected $2"
  failed=1
  return 1
}

alt_enter() { xdotool key --clearmodifiers alt+Return; }

# ROW ID: the program's shown window is still the X window ID, and it has
# no other.
expect_same_window() {
  local ids
  window_geometry
  ids=$(xdotool search --pid "$pid" 2>/dev/null | sort -u | tr '\n' ' ')
  if [ "$wid" = "$2" ] && [ "$ids" = "$2 " ]; then
    echo "row $1: ok"
  else
    echo "row $1: FAILED: the window shown is ${wid:-none}, was $2 (the program's windows: $ids)"
    failed=1
  fi
}

# One window manager's run: the window's place is kept across full screen.
run_under() {
  local wm=$1
  "$wm" >"$work/$wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 "$(tries 100)"); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  rm -rf "$work/game"
  screen_launch "$program" "$game"
  expect_size "$wm: a window" 800x600 || screen_fail "no window"
  # Where the window manager put it, once it stays there.
  sleep 1
  window_geometry
  local x=$wx y=$wy first=$wid
  xdotool mousemove $((x + 400)) $((y + 300))
  expect_game "$wm: the game reads the pointer" 400 300 0 $((x + 10)) $((y + 10)) $((x + 10)) $((y + 590))
  alt_enter
  expect_size "$wm: Alt+Enter fills the screen" 1280x720
  expect_same_window "$wm: full screen is the same X window" "$first"
  if [ "$wm" = openbox ]; then
    # The picture spans 160..1119; its pixel n is screen 160 + n * 1.2.
    xdotool mousemove 40 360
    expect_game "left band: x 0" 0 300 0 600 100 600 600
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.5
    expect_game "left band: the click is not taken" 0 300 0 600 100 600 600
    xdotool mousemove 1250 0
    expect_game "right band, top edge: x 799, y 0" 799 0 0 600 100 600 600
    xdotool mousemove 1250 719
    expect_game "right band, bottom edge: x 799, y 599" 799 599 0 600 100 600 600
    xdotool mousemove 640 360
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    expect_game "on the picture: x 400, y 300, the click taken" 400 300 1 600 100 600 600
  fi
  alt_enter
  expect_size "$wm: Alt+Enter again: a window" 800x600
  for _ in $(seq 1 "$(tries 24)"); do
    window_geometry && [ "$wx,$wy" = "$x,$y" ] && break
    sleep 0.25
  done
  expect_same_window "$wm: back in a window, the same X window" "$first"
  if [ "$wx,$wy" = "$x,$y" ]; then
    echo "row $wm: back at $x,$y: ok"
  else
    echo "row $wm: back at $x,$y: FAILED: the window stands at $wx,$wy"
    failed=1
  fi
  screen_stop
  wait "$pid" 2>/dev/null
  cp "$work/program.log" "$work/program-$wm.log"
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
}

run_under openbox
run_under icewm
[ $failed -eq 0 ] || screen_fail "some rows failed"
echo "seen: the pointer kept on the picture, the window back in its place"
