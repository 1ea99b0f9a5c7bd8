#!/usr/bin/env bash
# Plays the sample game in a virtual X display as a newcomer would and checks
# what the window shows: the caption, the title until a click, then the room
# with typed text; a click turns the page; a request to end closes it with
# status 32.
# Usage: screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77 (skipped) when
# no X server can be started here.
set -u
last_seen=""
# The caption is matched as UTF-8 text.
export LC_ALL=C.UTF-8
program=$1
sample=$2
work=$3

if [ -z "${SCREEN_CHECK_INNER:-}" ]; then
  for tool in xvfb-run Xvfb xauth import convert xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIPPED: $tool is missing (scripts/setup installs it); no virtual X display here"
      exit 77
    fi
  done
  rm -rf "$work" && mkdir -p "$work"
  SCREEN_CHECK_INNER=1 xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" "$0" "$@"
  status=$?
  if [ ! -f "$work/inner-started" ] || [ -f "$work/no-server" ]; then
    echo "SKIPPED: the virtual X server did not start here"
    exit 77
  fi
  exit $status
fi

# Inside the virtual display.
touch "$work/inner-started"
if ! import -window root "$work/probe.png" 2>/dev/null; then
  touch "$work/no-server"
  exit 1
fi
cp -r "$sample" "$work/game"
export XDG_RUNTIME_DIR="$work"
export SDL_AUDIODRIVER=dummy
"$program" "$work/game" >"$work/program.log" 2>&1 &
pid=$!
# A failed check leaves no program behind on the display.
trap 'kill $pid 2>/dev/null' EXIT

# Whether the screen now shows every "X Y R,G,B" given, in one screenshot.
shows() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  local x y want seen
  while [ $# -ge 3 ]; do
    x=$1 y=$2 want=$3
    shift 3
    seen=$(convert "$work/shot.png" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:)
    [ "$seen" = "$want" ] || { last_seen="($x, $y) is $seen, expected $want"; return 1; }
  done
}

# Waits up to 60 s for the screen to show the points.
wait_shows() {
  local what=$1
  shift
  for _ in $(seq 1 240); do
    shows "$@" && { echo "seen: $what"; return 0; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  echo "FAILED: $what: $last_seen"
  cat "$work/program.log"
  exit 1
}

# Whether any pixel of the first text line is white (typed text).
text_shown() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  local white
  white=$(convert "$work/shot.png" -crop 460x40+40+450 +repage -fill black +opaque white -fill white -opaque white \
    -format "%[fx:int(mean*w*h)]" info:)
  [ "$white" -gt 50 ]
}

# The window carries the built-in caption.
caption=""
for _ in $(seq 1 120); do
  for id in $(xdotool search --pid $pid 2>/dev/null); do caption=$(xdotool getwindowname "$id" 2>/dev/null); done
  [ -n "$caption" ] && break
  sleep 0.25
done
if [ "$caption" != "ソラミナ２　体験版" ]; then
  echo "FAILED: the window's caption is \"$caption\""
  exit 1
fi
echo "seen: the window's caption"

# The title's gradient (red across, green down) with its white disc; it
# waits for a click.
wait_shows "title" 100 450 "31,191,160" 400 300 "255,255,255" 650 120 "207,51,160"
xdotool mousemove 400 500 click 1
# The room: the wall, the sky in its window, the girl's dress.
wait_shows "room and standing character" 100 100 "189,167,130" 600 150 "150,200,240" 330 300 "200,60,90"
for _ in $(seq 1 120); do text_shown && break; sleep 0.25; done
text_shown || { echo "FAILED: no typed text in the message window"; exit 1; }
echo "seen: typed text"
cp "$work/shot.png" "$work/first-page.png"

# Once the first page is typed (the closing bracket of its second line is
# there), a click turns the page: the second page has one short line, so
# where the first line ended is empty.
typed=0
for _ in $(seq 1 240); do
  import -window root "$work/shot.png" 2>/dev/null
  typed=$(convert "$work/shot.png" -crop 24x30+304+485 +repage -fill black +opaque white -fill white -opaque white \
    -format "%[fx:int(mean*w*h)]" info:)
  [ "$typed" -gt 5 ] && break
  sleep 0.25
done
[ "$typed" -gt 5 ] || { echo "FAILED: the first page was not typed to its end"; exit 1; }
sleep 0.5
xdotool mousemove 400 500 click 1
for _ in $(seq 1 120); do
  import -window root "$work/shot.png" 2>/dev/null
  late=$(convert "$work/shot.png" -crop 120x40+380+450 +repage -fill black +opaque white -fill white -opaque white \
    -format "%[fx:int(mean*w*h)]" info:)
  [ "$late" -lt 5 ] && break
  sleep 0.25
done
[ "$late" -lt 5 ] || { echo "FAILED: the click did not turn the page"; exit 1; }
# The second page's words wait for the standing character's pose change.
for _ in $(seq 1 120); do text_shown && break; sleep 0.25; done
text_shown || { echo "FAILED: the second page shows no text"; exit 1; }
echo "seen: second page"

# A request to end from outside goes the close box's way.
kill -TERM $pid
wait $pid
status=$?
if [ $status -ne 32 ]; then
  echo "FAILED: exit status $status, expected 32"
  cat "$work/program.log"
  exit 1
fi
echo "seen: closed with status 32"
