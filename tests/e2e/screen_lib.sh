# Shared by the screenshot checks: runs the calling script again inside a
# virtual X display, starts the program on a game and looks at the screen.
# Source it, then call screen_enter "$WORK" "$@" first.
# A check exits 77 (skipped) when no X server can be started here.
# SCREEN_SIZE (WIDTHxHEIGHT, 800x600 when unset) sizes the virtual screen.

last_seen=""

# N tries of a wait that ends in time on an idle machine, stretched by the
# machine's load as it stands: times the load per core (rounded up, at
# least 1), and once more. A busy machine runs the program slower, and a
# wait bounded by seconds would fail there for no fault of the program.
tries() {
  awk -v n="$1" -v cores="$(nproc)" '{ f = $1 / cores; k = int(f); if (k < f) k++; if (k < 1) k = 1; print n * (k + 1) }' /proc/loadavg
}
# Captions are matched as UTF-8 text.
export LC_ALL=C.UTF-8

# Re-runs "$0" in a virtual display of its own (once), or returns inside it.
screen_enter() {
  local work=$1
  shift
  screen_work=$work
  if [ -z "${SCREEN_CHECK_INNER:-}" ]; then
    for tool in Xvfb import convert xdotool; do
      if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is missing (scripts/setup installs it); no virtual X display here"
        exit 77
      fi
    done
    rm -rf "$work" && mkdir -p "$work"
    # The server picks a free display itself and says which: checks that
    # run side by side never share one. Without -noreset it resets whenever
    # its last client leaves (the probe below, a screenshot) and turns away
    # a client that connects meanwhile, such as the program at its start.
    Xvfb -displayfd 3 -noreset -screen 0 "${SCREEN_SIZE:-800x600}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    local xvfb=$!
    for _ in $(seq 1 "$(tries 100)"); do [ -s "$work/display" ] && break; sleep 0.1; done
    local status=1
    if [ -s "$work/display" ]; then
      DISPLAY=":$(cat "$work/display")" SCREEN_CHECK_INNER=1 SCREEN_SERVER_PID=$xvfb "$0" "$@"
      status=$?
    fi
    kill $xvfb 2>/dev/null
    wait $xvfb 2>/dev/null
    if [ ! -f "$work/inner-started" ] || [ -f "$work/no-server" ]; then
      echo "SKIPPED: the virtual X server did not start here"
      exit 77
    fi
    exit $status
  fi
  touch "$work/inner-started"
  if ! import -window root "$work/probe.png" 2>/dev/null; then
    touch "$work/no-server"
    exit 1
  fi
}

# Starts PROGRAM on a copy of GAME_DIR; sets pid. A failed check leaves no
# program behind on the display. When screen_program_path is set, the
# program runs with that PATH (one without a dialog program, say).
screen_launch() {
  local program=$1 game=$2
  cp -r "$game" "$screen_work/game"
  export XDG_RUNTIME_DIR="$screen_work"
  export SDL_AUDIODRIVER=dummy
  if [ -n "${screen_program_path:-}" ]; then
    PATH=$screen_program_path "$program" "$screen_work/game" >"$screen_work/program.log" 2>&1 &
  else
    "$program" "$screen_work/game" >"$screen_work/program.log" 2>&1 &
  fi
  pid=$!
  trap screen_stop EXIT
}

# Ends the program before the display goes, by force after five seconds: one
# left behind would hold the game's single-instance lock.
screen_stop() {
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 "$(tries 50)"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
  return 0
}

# Makes a small game in WORK/source around scripts of the sample
# (SAMPLE_DIR, then the scripts' names): the sample's packs, loose pictures
# and sounds, those scripts, and a start script read from standard input
# (UTF-8 here, Shift-JIS in the game) that begins with the fonts the
# sample's own start sets. Sets game.
part_game() {
  local sample=$1 script
  shift
  game="$screen_work/source"
  mkdir -p "$game/Script"
  cp "$sample/KZ7V_Grp.fpk" "$sample/KZ7V_Snd.fpk" "$game/"
  cp -r "$sample/Graph" "$sample/Sound" "$game/"
  for script in "$@"; do cp "$sample/Script/$script.qbs" "$game/Script/"; done
  {
    printf '%s\n' ':start' 'FontCtrl 0, 273, 0, 1' 'FontCtrl 0, 274, 0, "IPAゴシック"' \
      'FontCtrl 0, 289, 0, 24, 12, 400' 'FontCtrl 0, 305, 18, 0, 0' 'FontCtrl 0, 0'
    cat
  } | iconv -f UTF-8 -t CP932 >"$game/Script/_system.qbs"
}

screen_shot() { import -window root "$screen_work/shot.png" 2>/dev/null; }

# Whether the screen now shows every "X Y R,G,B" given, in one screenshot.
shows() {
  screen_shot || return 1
  local x y want seen
  while [ $# -ge 3 ]; do
    x=$1 y=$2 want=$3
    shift 3
    seen=$(convert "$screen_work/shot.png" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:)
    [ "$seen" = "$want" ] || { last_seen="($x, $y) is $seen, expected $want"; return 1; }
  done
}

screen_fail() {
  echo "FAILED: $*"
  kill -0 "${pid:-}" 2>/dev/null && ! xdotool search --pid "$pid" >/dev/null 2>&1 &&
    echo "(the program runs, but has no window on this display)"
  cat "$screen_work/program.log"
  exit 1
}

# Waits up to 60 s of an idle machine (a check may set screen_wait_tries to
# more quarters of a second), stretched by the load, for the screen to show
# the points.
wait_shows() {
  local what=$1
  shift
  for _ in $(seq 1 "$(tries "${screen_wait_tries:-240}")"); do
    shows "$@" && { echo "seen: $what"; return 0; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  screen_fail "$what: $last_seen"
}

# White pixels in the last screenshot's area WxH+X+Y.
white_pixels() {
  convert "$screen_work/shot.png" -crop "$1" +repage -fill black +opaque white -fill white -opaque white \
    -format "%[fx:int(mean*w*h)]" info:
}

# Waits until the white pixels of the screen's area WxH+X+Y compare to N by
# OP (-gt, -lt, -eq), taking a screenshot every PAUSE seconds (0.25) up to
# TRIES times (120); fails saying WHAT otherwise. Leaves the count in white.
wait_white() {
  local what=$1 area=$2 op=$3 n=$4 tries=${5:-120} pause=${6:-0.25}
  white=0
  for _ in $(seq 1 "$(tries "$tries")"); do
    if screen_shot; then
      white=$(white_pixels "$area")
      [ "$white" "$op" "$n" ] && { echo "seen: $what"; return 0; }
    fi
    kill -0 $pid 2>/dev/null || break
    sleep "$pause"
  done
  screen_fail "$what: $white white pixels in $area"
}

# The caption of the program's window, waiting up to 30 s for one (or, when
# given, for that one: a game sets its own once its script runs).
window_caption() {
  local want=${1:-} caption="" name
  for _ in $(seq 1 "$(tries 120)"); do
    for id in $(xdotool search --pid $pid 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null)
      [ -n "$name" ] && caption=$name
    done
    if [ -n "$want" ]; then [ "$caption" = "$want" ] && break; else [ -n "$caption" ] && break; fi
    sleep 0.25
  done
  echo "$caption"
}

# Asks the program to end from outside (the close box's way) and checks its
# exit status.
screen_close_expect() {
  local want=$1
  kill -TERM $pid
  wait $pid
  local status=$?
  [ $status -eq "$want" ] || screen_fail "exit status $status, expected $want"
  echo "seen: closed with status $want"
}

# Runs CHECK (a function of the last screenshot) on new screenshots until it
# holds, up to 30 s; fails saying WHAT and the last problem otherwise.
wait_for() {
  local what=$1 check=$2
  for _ in $(seq 1 "$(tries 120)"); do
    if screen_shot && "$check"; then
      echo "seen: $what"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  screen_fail "$what: $problem"
}

# Tells the driver to deliver step N and waits until it has.
deliver() {
  touch "$COMPOSE_TRIGGER.$1"
  for _ in $(seq 1 "$(tries 120)"); do
    [ -f "$COMPOSE_TRIGGER.$1.done" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  screen_fail "the driver did not deliver step $1"
}

# The game's shown window: sets wid, wx, wy, ww, wh (screen pixels).
window_geometry() {
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
  [ -n "$wid" ] || return 1
  local info
  info=$(xwininfo -id "$wid" 2>/dev/null) || return 1
  wx=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
  wy=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
  ww=$(awk '/Width:/{print $2}' <<<"$info")
  wh=$(awk '/Height:/{print $2}' <<<"$info")
  [ -n "$ww" ] && [ -n "$wh" ]
}

# Screen point of a game point through the window as window_geometry last
# found it, the picture scaled to fit the window and centred (1:1 in an
# 800 x 600 window): sets sx, sy.
to_screen() {
  read -r sx sy < <(awk -v x="$1" -v y="$2" -v wx="$wx" -v wy="$wy" -v ww="$ww" -v wh="$wh" 'BEGIN {
    s = ww / 800; if (wh / 600 < s) s = wh / 600
    printf "%d %d\n", wx + (ww - 800 * s) / 2 + (x + 0.5) * s, wy + (wh - 600 * s) / 2 + (y + 0.5) * s }')
}

# The screen as raw bytes R, G, B, read a pixel at a time: quicker than
# asking convert for each point.
raw_shot() { import -window root -depth 8 "rgb:$screen_work/shot.rgb" 2>/dev/null; }
pixel() {
  od -An -tu1 -j $((($2 * ${SCREEN_SIZE%x*} + $1) * 3)) -N3 "$screen_work/shot.rgb" |
    awk '{ printf "%s,%s,%s", $1, $2, $3 }'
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
    [ "$seen" = "$want" ] || {
      last_seen="game point ($x, $y) at ($sx, $sy) is $seen, expected $want (window ${ww}x$wh at $wx,$wy)"
      return 1
    }
  done
}

# ROW SIZE POINTS...: waits up to 6 s (TRIES / 4 s) for them; reports the
# row, and on failure sets failed and keeps the screen as failed-ROW.png.
failed=0
expect_row() {
  local row=$1
  shift
  for _ in $(seq 1 "$(tries "${TRIES:-24}")"); do
    if shows_game "$@"; then
      echo "row $row: ok"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  echo "row $row: FAILED: $last_seen"
  convert -size "$SCREEN_SIZE" -depth 8 "rgb:$screen_work/shot.rgb" "$screen_work/failed-$row.png" 2>/dev/null
  failed=1
  return 1
}

# The game's shown window, waited for up to 6 s: on a busy machine the
# window manager may still be mapping it. Sets what window_geometry sets;
# when there is none it says so and counts as a failed row, so that an
# action never goes missing silently.
await_window() {
  for _ in $(seq 1 "$(tries 24)"); do
    window_geometry && return 0
    sleep 0.25
  done
  echo "FAILED: no window shown to act on"
  failed=1
  return 1
}

# A held click (press, a pause, release, as a player's hand makes it) on a
# game point through the window as it stands.
held_click() {
  await_window || return 1
  to_screen "$1" "$2"
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}

# Starts a window manager (openbox, icewm) and waits for its mark on the
# screen; sets wm_pid.
start_wm() {
  "$1" >"$screen_work/$1.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 "$(tries 100)"); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# The screen position of the launched game's picture (its client area,
# 800 pixels wide), waited for up to 30 s: sets left and top, and says it.
picture_origin() {
  left=0 top=0
  local id info
  for _ in $(seq 1 "$(tries 120)"); do
    for id in $(xdotool search --pid "$pid" 2>/dev/null); do
      info=$(xwininfo -id "$id" 2>/dev/null)
      echo "$info" | grep -q 'Width: 800' || continue
      left=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
      top=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
    done
    [ "$left" != 0 ] || [ "$top" != 0 ] && break
    sleep 0.25
  done
  echo "the picture at ($left, $top)"
}

# "X Y COLOUR ..." in the picture's pixels, on the screen (picture_origin).
at() {
  while [ $# -ge 3 ]; do
    printf '%s %s %s ' "$((left + $1))" "$((top + $2))" "$3"
    shift 3
  done
}
rest_pointer() { xdotool mousemove "$((left + 20))" "$((top + 20))"; }

# The sample's settings panel (sample/Script/config.qbs) over a brown
# screen, in a game of its own (part_game): the settings are read from the
# global save first, as the sample's start does.
settings_game() {
  part_game "$1" config <<'GAME'
ILoadGbl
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
}
# The panel's points: the brown screen's corners, its frame and close
# button, and the full-screen switch's knob (off grey on the left, on
# blue); a click on the switch.
settings_frame="5 5 128,96,64 794 594 128,96,64 161 121 230,230,255 506 440 60,76,140"
switch_off="$settings_frame 390 374 200,200,208"
switch_on="$settings_frame 390 374 96,160,224"
click_switch() { held_click 410 374; }
# Alt+Enter with the pointer over the panel, away from the switch.
alt_enter() {
  await_window || return 1
  to_screen 300 300
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool key --clearmodifiers alt+Return
}
