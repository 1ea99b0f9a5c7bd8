#!/usr/bin/env bash
# A screen smaller than the window with its frame (a virtual 640 x 480
# one, under openbox): the game starts in full screen, the whole picture
# scaled to fit, says so once on stderr, and Alt+Enter still gives the
# 800 x 600 window. The game paints its four corners in colours of their
# own, so the screen shows whether the whole picture is there.
# That full screen is the mode in force, not the player's choice: the
# sample's settings show its switch on and one click gives the window;
# the game folder is then started again on a 1024 x 768 screen, where it
# opens as the player left it: in a window after that click, in a window
# when the player never touched the switch, in full screen when the player
# clicked twice (a window, then full screen again).
# Usage: small_screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77
# (skipped) when no X server or no openbox is here.
set -u
program=$1
sample=$2
base=$3
if [ -z "${SCREEN_CHECK_INNER:-}" ] && [ -z "${SMALL_SCREEN_PHASE:-}" ]; then
  if ! command -v openbox >/dev/null 2>&1; then
    echo "SKIPPED: openbox is missing"
    exit 77
  fi
  # Each start has a virtual screen of its own, of the size it needs; a
  # start on the large screen plays the game folder its small one left.
  rm -rf "$base" && mkdir -p "$base"
  status=0
  phase_status=0
  for phase in corners untouched untouched-large switched switched-large chosen chosen-large; do
    # A large start plays what its small one left, which must have passed.
    [ "${phase%-large}" != "$phase" ] && [ $phase_status -ne 0 ] && continue
    SMALL_SCREEN_PHASE=$phase "$0" "$@"
    phase_status=$?
    [ $phase_status -eq 77 ] && exit 77
    [ $phase_status -eq 0 ] || status=1
  done
  [ $status -eq 0 ] && echo "seen: a small screen's full screen shown as on, and stored only as the player chose"
  exit $status
fi
work=$base/$SMALL_SCREEN_PHASE
case $SMALL_SCREEN_PHASE in
*-large) export SCREEN_SIZE=1024x768 ;;
*) export SCREEN_SIZE=640x480 ;;
esac
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS=detect_leaks=0
start_wm openbox

if [ "$SMALL_SCREEN_PHASE" != corners ]; then
  # The window does not fit on the small screen: only its upper left part
  # is looked at there.
  window_off="5 5 128,96,64 161 121 230,230,255 390 374 200,200,208"
  case $SMALL_SCREEN_PHASE in
  *-large)
    game=$base/${SMALL_SCREEN_PHASE%-large}/game
    screen_launch "$program" "$game"
    if [ "$SMALL_SCREEN_PHASE" = chosen-large ]; then
      TRIES=120 expect_row "the next start on a large screen opens in the full screen chosen" 1024x768 $switch_on
    else
      # Where the small screen put it: its left edge may lie off the screen.
      TRIES=120 expect_row "the next start on a large screen opens in a window" 800x600 \
        794 594 128,96,64 161 121 230,230,255 506 440 60,76,140 390 374 200,200,208
    fi
    ;;
  *)
    settings_game "$sample"
    screen_launch "$program" "$game"
    TRIES=120 expect_row "$SMALL_SCREEN_PHASE: full screen, the settings switch on" 640x480 $switch_on ||
      screen_fail "no panel in full screen"
    if [ "$SMALL_SCREEN_PHASE" != untouched ]; then
      click_switch && expect_row "$SMALL_SCREEN_PHASE: one click gives the window" 800x600 $window_off
    fi
    if [ "$SMALL_SCREEN_PHASE" = chosen ]; then
      click_switch && expect_row "chosen: a second click full screen again" 640x480 $switch_on
    fi
    ;;
  esac
  [ $failed -eq 0 ] || screen_fail "some rows failed"
  screen_close_expect 32
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  exit 0
fi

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
for _ in $(seq 1 "$(tries 40)"); do
  window_size
  [ "$size" = 800x600 ] && break
  sleep 0.25
done
[ "$size" = 800x600 ] || screen_fail "Alt+Enter gave a window of $size"
echo "seen: Alt+Enter gives the 800x600 window"
screen_stop
wait "$pid" 2>/dev/null
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
said=$(grep -c 'starts in full screen' "$work/program.log")
[ "$said" = 1 ] || screen_fail "the start in full screen said $said times"
echo "seen: one line on stderr, a small screen's start in full screen"
