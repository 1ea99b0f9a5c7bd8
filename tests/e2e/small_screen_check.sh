#!/usr/bin/env bash
# A screen smaller than the window with its frame (a virtual 640 x 480
# one, under openbox): the game starts in full screen, the whole picture
# scaled to fit, says so once on stderr, and Alt+Enter still gives the
# 800 x 600 window. The game paints its four corners in colours of their
# own, so the screen shows whether the whole picture is there.
# Usage: small_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server or no openbox is here.
set -u
program=$1
sample=$2
work=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ] && ! command -v openbox >/dev/null 2>&1; then
  echo "SKIPPED: openbox is missing"
  exit 77
fi
export SCREEN_SIZE=640x480
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0

part_game "$sample" <<'GAME'
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF806040
SFillR 9, 0, 0, 100, 100, 0xFFFF0000
SFillR 9, 700, 0, 100, 100, 0xFF00FF00
SFillR 9, 0, 500, 100, 100, 0xFF0000FF
SFillR 9, 700, 500, 100, 100, 0xFFFFFFFF
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
:idle
Wait 1
Jump "idle"
GAME

openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
screen_launch "$program" "$game"

# The size of the game's shown window, none while it has none: sets size.
window_size() {
  local wid
  size=none
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
  [ -n "$wid" ] || return 0
  size=$(xwininfo -id "$wid" 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
}

# The picture at 0.8: game point (50, 50) is screen (40, 40), (750, 550)
# is (600, 440).
wait_shows "the whole picture on the screen" 40 40 255,0,0 600 40 0,255,0 40 440 0,0,255 600 440 255,255,255
window_size
[ "$size" = 640x480 ] || screen_fail "the window is $size, not the screen's 640x480"
echo "seen: full screen, 640x480"
said=$(grep -c 'starts in full screen' "$work/program.log")
[ "$said" = 1 ] || screen_fail "the start in full screen said $said times"
grep -qx 'the screen (640x480) cannot show the whole 800x600 window with its frame: the game starts in full screen, scaled to fit; Alt+Enter switches to a window' \
  "$work/program.log" || screen_fail "no such line on stderr"
echo "seen: said once"
xdotool key --clearmodifiers alt+Return
for _ in $(seq 1 40); do
  window_size
  [ "$size" = 800x600 ] && break
  sleep 0.25
done
[ "$size" = 800x600 ] || screen_fail "Alt+Enter gave a window of $size"
echo "seen: Alt+Enter gives the 800x600 window"
screen_stop
wait "$pid" 2>/dev/null
kill "$openbox_pid" 2>/dev/null
wait "$openbox_pid" 2>/dev/null
said=$(grep -c 'starts in full screen' "$work/program.log")
[ "$said" = 1 ] || screen_fail "the start in full screen said $said times"
echo "seen: one line on stderr, a small screen's start in full screen"
