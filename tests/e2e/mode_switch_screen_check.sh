#!/usr/bin/env bash
# The sample's full-screen switch clicked in a virtual 1024 x 768 screen,
# with held clicks (press, a pause, release) as a player's hand makes them:
# under openbox every click turns the switch, full screen fills the screen
# and the window comes back at 800 x 600, also after a minimise and a
# restore, and Alt+Enter turns the open panel's switch with the mode;
# under icewm a click is still taken after five full-screen cycles and
# Alt+Enter twice;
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

settings_game "$sample"

# One program run: launches it and waits for the panel in a window.
start_run() {
  rm -rf "$work/game"
  screen_launch "$program" "$game"
  TRIES=120 expect_row "$1" 800x600 $switch_off
}

# Under openbox.
start_wm openbox
full=1024x768
start_run "wm: the panel in a window" || screen_fail "no panel"
click_switch && expect_row "wm: click 1 turns full screen on" $full $switch_on
click_switch && expect_row "wm: click 2 in full screen turns it off" 800x600 $switch_off
click_switch && expect_row "wm: click 3 turns it on again" $full $switch_on
click_switch && expect_row "wm: click 4 turns it off again" 800x600 $switch_off
window_geometry && xdotool windowminimize "$wid"
for _ in $(seq 1 "$(tries 40)"); do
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
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null

# Under icewm: five full-screen cycles in the settings, then Alt+Enter
# twice, and a click is still taken. ICEWM_RUNS repeats the run.
if command -v icewm >/dev/null 2>&1; then
  start_wm icewm
  for run in $(seq 1 "${ICEWM_RUNS:-1}"); do
    start_run "icewm $run: the panel in a window" || screen_fail "no panel"
    for n in 1 3 5 7 9; do
      click_switch && expect_row "icewm $run: click $n turns full screen on" $full $switch_on
      click_switch && expect_row "icewm $run: click $((n + 1)) turns it off" 800x600 $switch_off
    done
    alt_enter && expect_row "icewm $run: Alt+Enter turns full screen on" $full $switch_on
    alt_enter && expect_row "icewm $run: Alt+Enter again turns it off" 800x600 $switch_off
    click_switch && expect_row "icewm $run: a click after all that is taken" $full $switch_on
    click_switch && expect_row "icewm $run: and the next one" 800x600 $switch_off
    screen_stop
    wait "$pid" 2>/dev/null
    cp "$work/program.log" "$work/program-icewm-$run.log"
  done
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
fi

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
