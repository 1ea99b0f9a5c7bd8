# Shared by the screenshot checks: runs the calling script again inside a
# virtual X display, starts the program on a game and looks at the screen.
# Source it, then call screen_enter "$WORK" "$@" first.
# A check exits 77 (skipped) when no X server can be started here.
# SCREEN_SIZE (WIDTHxHEIGHT, 800x600 when unset) sizes the virtual screen.

last_seen=""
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
    for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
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
# program behind on the display.
screen_launch() {
  local program=$1 game=$2
  cp -r "$game" "$screen_work/game"
  export XDG_RUNTIME_DIR="$screen_work"
  export SDL_AUDIODRIVER=dummy
  "$program" "$screen_work/game" >"$screen_work/program.log" 2>&1 &
  pid=$!
  trap screen_stop EXIT
}

# Ends the program before the display goes, by force after five seconds: one
# left behind would hold the game's single-instance lock.
screen_stop() {
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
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

# Waits up to 60 s (a check may set screen_wait_tries to more quarters of a
# second) for the screen to show the points.
wait_shows() {
  local what=$1
  shift
  for _ in $(seq 1 "${screen_wait_tries:-240}"); do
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
  for _ in $(seq 1 "$tries"); do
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
  for _ in $(seq 1 120); do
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
  for _ in $(seq 1 120); do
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
  for _ in $(seq 1 120); do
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
