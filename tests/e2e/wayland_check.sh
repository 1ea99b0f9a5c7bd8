#!/usr/bin/env bash
# The sample plays in a Wayland session without a hardware GL: weston, its
# output drawn by the processor into a window of a virtual X display, and
# the program on SDL's Wayland driver. The title (its white disc) shows,
# and the program still runs.
# Usage: wayland_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77 (skipped)
# when weston or an X server is not there.
set -u
program=$1
sample=$2
work=$3
if ! command -v weston >/dev/null 2>&1; then
  echo "SKIPPED: weston is missing (scripts/setup installs it)"
  exit 77
fi
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

runtime="$work/runtime"
mkdir -p "$runtime" && chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman --socket=wayland-check --width=1000 \
  --height=740 --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
stop_all() {
  screen_stop
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
}
for _ in $(seq 1 "$(tries 100)"); do [ -S "$runtime/wayland-check" ] && break; sleep 0.1; done
if [ ! -S "$runtime/wayland-check" ]; then
  kill "$weston_pid" 2>/dev/null
  echo "SKIPPED: weston did not start here"
  cat "$work/weston.log"
  exit 77
fi

cp -r "$sample" "$work/game"
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-check SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
  DISPLAY= "$program" "$work/game" >"$work/program.log" 2>&1 &
pid=$!
trap stop_all EXIT

# The title's disc: some 30000 white pixels; weston's own desktop has none.
wait_white "the sample's title on Wayland" 1024x768+0+0 -gt 20000 240
kill -0 "$pid" 2>/dev/null || screen_fail "the program ended"
if grep -q "cannot open" "$work/program.log"; then screen_fail "the program could not open its window"; fi
echo "seen: the sample plays on Wayland"
