#!/usr/bin/env bash
# What a player's machine feels, for the real program under Xvfb on the
# sample, both starters (English and Japanese) and a tiny game, beside
# ONScripter (when installed; never installed by this script) on the same
# tiny game and beside this machine's floor (bench/floor.c: a bare SDL
# program with the same subsystems, window, one frame and a looping tone,
# once waiting for events only, once also woken 60 times a second, once
# every 96 ms as the player's sleeping page wakes to pump): launch to the
# first frame on the screen, launch to the frame that
# shows the page's picture (the title for the sample and the starter), CPU
# while a page waits for a click with a sound looping (SDL's dummy audio),
# peak memory and threads; and the main thread's wakes a second over the
# idle time (its voluntary context switches). Each game's idle CPU is taken
# also with every frame run (EMAKI_IDLE_SLEEP=0, the loop as it was before
# a waiting page slept). The runs are interleaved, so that a change in the
# machine's load falls on every program alike; each median is printed also
# as a multiple of the floor's, and the idle CPU beside the floors woken
# 60 times a second and every 96 ms.
#
#   bench/player_figures.sh [--instructions] [BUILD_DIR] [RUNS]     (defaults: build/release 3)
#   IDLE_SECONDS=N sets how long the idle CPU is taken over (default 10).
#   PAGES_ONLY=1 measures only the floors, the tiny game and both starters.
#
# With --instructions it counts instead, under callgrind, the instructions
# each program runs from its start to its first page (the tiny game's page,
# both starters' titles, the floor's frame): bench/first_page_exit.c ends
# the program at the present that shows the page's pixel, so the count does
# not move with the machine's load. Every thread is counted; the main
# thread's share is printed beside. Needs valgrind.
#
# Needs Xvfb, xdotool, a C compiler with the SDL2, X11 and Xdamage headers,
# sox and oggenc (the tiny game's music), and for the peer ONScripter
# (/usr/games/onscripter). Not part of `make test`: the times depend on the
# machine and its load, which is printed with them (tests/e2e/cost_check.sh
# holds memory and threads to a budget in the suite).
set -euo pipefail

instructions=0
if [ "${1:-}" = --instructions ]; then
  instructions=1
  shift
fi
build_dir=$(realpath "${1:-build/release}")
runs=${2:-3}
idle_seconds=${IDLE_SECONDS:-10}
here=$(dirname "$(realpath "$0")")
emaki="$build_dir/src/shell/emaki"
sample="$build_dir/sample"
peer=/usr/games/onscripter
[ -x "$peer" ] || peer=$(command -v onscripter || true)

for tool in Xvfb xdotool cc; do
  command -v "$tool" > /dev/null || { echo "player_figures: $tool is missing"; exit 1; }
done
[ -x "$emaki" ] || { echo "player_figures: no program in $build_dir (make build)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/first_frame" "$here/first_frame.c" -lX11 -lXdamage
# shellcheck disable=SC2046
[ "$instructions" = 1 ] && cc -O2 -shared -fPIC -o "$work/first_page_exit.so" "$here/first_page_exit.c" \
  $(pkg-config --cflags sdl2) -ldl
# shellcheck disable=SC2046
cc -O2 -o "$work/floor" "$here/floor.c" $(pkg-config --cflags --libs sdl2) -lm

# A display of our own, so nothing else draws on it, exactly the games'
# size: with no window manager a window stands wherever its program puts it
# (the peer's SDL at the top left, the others centred), and on a screen of
# 800 x 600 every one of them covers it whole.
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export SDL_AUDIODRIVER=dummy

# The peer's game: a background, a sprite, one line of text, looping music
# and a click wait, at 800 x 600.
make_peer_game() {
  local game=$work/peer
  mkdir -p "$game"
  python3 - "$game" << 'EOF'
import struct, sys
def bmp(path, w, h, pixel):
    pad = b"\0" * ((4 - w * 3 % 4) % 4)
    data = b"".join(b"".join(struct.pack("<BBB", *pixel(x, y)) for x in range(w)) + pad
                    for y in range(h - 1, -1, -1))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, "wb").write(head + info + data)
game = sys.argv[1]
bmp(game + "/bg.bmp", 800, 600, lambda x, y: (90 + x % 64, 60, 40))
# ONScripter's alpha sprite: the picture on the left, its mask on the right.
bmp(game + "/sprite.bmp", 480, 480, lambda x, y: (200, 180, 160) if x < 240 else (0, 0, 0))
EOF
  sox -n -r 44100 -c 2 -b 16 "$work/music.wav" synth 20 sine 220 vol 0.2 2> /dev/null
  oggenc -Q -o "$game/music.ogg" "$work/music.wav"
  ln -s /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$game/default.ttf"
  # Shift-JIS text: "おはよう。" then a click wait.
  printf ';mode800\n*define\ngame\n*start\nbg "bg.bmp",1\nlsp 1,":a;sprite.bmp",280,60\nprint 1\nbgm "music.ogg"\n\x82\xa8\x82\xcd\x82\xe6\x82\xa4\x81\x42@\nend\n' \
    > "$game/0.txt"
}

# The same tiny game for this program, from the peer's pictures and music:
# the sample animates its page waits (snow, the mark), this one stands still.
make_emaki_game() {
  local game=$work/emaki-tiny
  mkdir -p "$game/Graph" "$game/Sound" "$game/Script" "$game/ScrBin"
  cp "$work/peer/bg.bmp" "$game/Graph/bg.bmp"
  cp "$work/peer/music.ogg" "$game/Sound/music.ogg"
  python3 - "$game" << 'EOF'
import struct, sys
game = sys.argv[1]
w, h = 240, 480
pad = b"\0" * ((4 - w * 3 % 4) % 4)
data = b"".join(b"".join(struct.pack("<BBB", 160, 180, 200) for x in range(w)) + pad for y in range(h))
head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
open(game + "/Graph/sprite.bmp", "wb").write(head + info + data)
bs = "\\"
script = f""":start
FontCtrl 0, 273, 0, 1
FontCtrl 0, 274, 0, "IPAゴシック"
FontCtrl 0, 289, 0, 24, 12, 400
FontCtrl 0, 305, 18, 0, 0
FontCtrl 0, 0
LoadPic 1, "bg"
CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
LoadPic 2, "sprite"
CMake 1, 2, 0, 0, 240, 480, 280, 60, 0, 10
CShow 1, 1
PcmPlay 5, "music", 0, -1, 100, 100
SMake 10, 1440, 288, 0
CMake 30, 10, 0, 0, 1440, 288, 40, 438, 0, 30
CCKey 30, 0xFF00FF00
CExtDraw 30, 17
CShow 30, 1
TSet 30, 18, 0, 0, 0, 1, 0, 0
{{30 {bs}md 1 18 24 36 24 36;{bs}e}}
{{30 おはよう。{bs}p}}
@10 = 1
Wait 100
"""
open(game + "/Script/_system.qbs", "wb").write(script.replace("\n", "\r\n").encode("cp932"))
EOF
  # Compiled ahead, as a shipped game is.
  "$build_dir/tools/qbsc" -o "$game/ScrBin/" "$game/Script/_system.qbs" 2>> "$work/log" || true
}

# Ticks of CPU (user + system, every thread) of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Times the main thread slept and woke so far.
main_wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }
# Milliseconds on a CPU so far, every thread: on a loaded machine the wall
# time to the first frame is mostly waiting for a turn, this is the work.
cpu_ms() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ ns += $1 } END { printf "%.0f", ns / 1e6 }'; }

# Every window covers the 800 x 600 screen: its pixel (x, y) is the screen's.
at() { echo "$1,$2,$3"; }
# The tiny games' page at (100, 100), also the floor's one colour.
tiny_page=$(at 100 100 40,60,126)
# The sample's title at its full colour, and the starter's title bar.
sample_title=$(at 100 450 31,191,160)
starter_title=$(at 285 255 40,60,100)

# One run: prints "first_ms picture_ms idle_cpu_percent peak_mb threads
# first_cpu_ms wakes_per_second".
measure() {
  local picture=$1 settle=$2 click=$3
  shift 3
  local pid ms shown first_cpu
  read -r pid ms shown < <("$work/first_frame" -p "$picture" "$@" 2>> "$work/log")
  first_cpu=$(cpu_ms "$pid")
  sleep "$settle"
  if [ "$click" = 1 ]; then
    # Past the title, then the first page types and waits.
    xdotool mousemove 400 300 click 1
    sleep 5
  fi
  local t0 t1 hz w0 w1
  hz=$(getconf CLK_TCK)
  t0=$(cpu_ticks "$pid")
  w0=$(main_wakes "$pid")
  sleep "$idle_seconds"
  t1=$(cpu_ticks "$pid")
  w1=$(main_wakes "$pid")
  local peak threads
  peak=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  threads=$(awk '/Threads/ { print $2 }' "/proc/$pid/status")
  # Gone before the next run starts (the single-instance lock, the CPU). A
  # game with a quit menu opens it at the first close and ends at the second.
  local close
  for close in 1 2; do
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 40); do [ -e "/proc/$pid" ] || break; sleep 0.05; done
  done
  [ -e "/proc/$pid" ] && kill -KILL "$pid" 2> /dev/null
  sleep 0.5
  awk -v ms="$ms" -v shown="$shown" -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle_seconds" -v peak="$peak" \
    -v th="$threads" -v fc="$first_cpu" -v w=$((w1 - w0)) \
    'BEGIN { printf "%s %s %.2f %s %s %s %.1f\n", ms, shown, 100 * d / hz / s, peak, th, fc, w / s }'
}

mkdir -p "$work/figures"
# LABEL, then measure's arguments: one run, printed and kept.
run_one() {
  local label=$1 run=$2
  shift 2
  local line
  line=$(measure "$@")
  echo "$line" >> "$work/figures/$label"
  printf '%-30s run %d: ' "$label" "$run"
  echo "$line" | awk '{ printf "first frame %6s ms (CPU %4s ms)  picture %6s ms  idle CPU %5s %%  peak %6s MB  threads %s  wakes/s %s\n", $1, $6, $2, $3, $4, $5, $7 }'
}

make_peer_game
make_emaki_game
cp -r "$build_dir/starter-source" "$work/starter"
cp -r "$build_dir/starter-ja-source" "$work/starter-ja"

# Instructions from the start to the first page under callgrind: prints
# "all_threads main_thread" (millions).
count_first_page() {
  local label=$1 picture=$2
  shift 2
  rm -rf "$work/callgrind/$label"
  mkdir -p "$work/callgrind/$label"
  # Bounded: a page that never shows is counted as nothing.
  FIRST_PAGE_PIXEL=$picture LD_PRELOAD="$work/first_page_exit.so" timeout 600 valgrind --tool=callgrind \
    --separate-threads=yes --callgrind-out-file="$work/callgrind/$label/out" "$@" >> "$work/log" 2>&1 || true
  local total=0 main=0 file events
  for file in "$work/callgrind/$label"/out*; do
    [ -f "$file" ] || continue
    events=$(awk '/^summary:/ { print $2 }' "$file")
    [ -n "$events" ] || continue
    total=$((total + events))
    case $file in *-01) main=$events ;; esac
  done
  awk -v t="$total" -v m="$main" 'BEGIN { printf "%.1f %.1f\n", t / 1e6, m / 1e6 }'
}

if [ "$instructions" = 1 ]; then
  command -v valgrind > /dev/null || { echo "player_figures: valgrind is missing"; exit 1; }
  echo "instructions to the first page (millions, callgrind; load $(cut -d' ' -f1-3 /proc/loadavg))"
  declare -A counted
  for subject in floor tiny starter starter-ja; do
    case $subject in
      floor) line=$(count_first_page floor "$tiny_page" "$work/floor") ;;
      tiny) line=$(count_first_page tiny "$tiny_page" "$emaki" "$work/emaki-tiny") ;;
      starter) line=$(count_first_page starter "$starter_title" "$emaki" "$work/starter") ;;
      starter-ja) line=$(count_first_page starter-ja "$starter_title" "$emaki" "$work/starter-ja") ;;
    esac
    counted[$subject]=$line
    read -r total main <<< "$line"
    read -r floor_total floor_main <<< "${counted[floor]}"
    awk -v s="$subject" -v t="$total" -v m="$main" -v ft="$floor_total" -v fm="$floor_main" 'BEGIN {
      printf "%-12s all threads %9.1f M (%4.2fx floor)   main thread %9.1f M (%4.2fx floor)\n",
        s, t, (ft > 0) ? t / ft : 0, m, (fm > 0) ? m / fm : 0 }'
  done
  echo "profiles (callgrind_annotate): kept only for this run; set KEEP_PROFILES=DIR to copy them there"
  [ -n "${KEEP_PROFILES:-}" ] && mkdir -p "$KEEP_PROFILES" && cp -r "$work/callgrind/." "$KEEP_PROFILES/"
  exit 0
fi

subjects=(floor "floor, woken 60/s" "floor, woken every 96 ms" "emaki, tiny game" "emaki, sample" "emaki, sample, no sound"
  "emaki, starter" "emaki, starter ja" "every frame, tiny game" "every frame, sample" "every frame, starter"
  "every frame, starter ja")
[ -n "$peer" ] && subjects+=("ONScripter, tiny game")
# PAGES_ONLY=1: the floors, the tiny game and both starters, for the pages.
[ "${PAGES_ONLY:-0}" = 1 ] && subjects=(floor "floor, woken 60/s" "emaki, tiny game" "emaki, starter" "emaki, starter ja")

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   cores: $(nproc)"
for run in $(seq "$runs"); do
  for subject in "${subjects[@]}"; do
    case $subject in
      floor) run_one floor "$run" "$tiny_page" 3 0 "$work/floor" ;;
      "floor, woken 60/s") run_one floor-woken "$run" "$tiny_page" 3 0 "$work/floor" -w 16 ;;
      "floor, woken every 96 ms") run_one floor-woken96 "$run" "$tiny_page" 3 0 "$work/floor" -w 96 ;;
      "emaki, tiny game") run_one tiny "$run" "$tiny_page" 3 0 "$emaki" "$work/emaki-tiny" ;;
      "emaki, sample") run_one sample "$run" "$sample_title" 2.5 1 "$emaki" "$sample" ;;
      "emaki, sample, no sound")
        run_one sample-silent "$run" "$sample_title" 2.5 1 env -u SDL_AUDIODRIVER "$emaki" "$sample" ;;
      "emaki, starter") run_one starter "$run" "$starter_title" 3 0 "$emaki" "$work/starter" ;;
      "emaki, starter ja") run_one starter-ja "$run" "$starter_title" 3 0 "$emaki" "$work/starter-ja" ;;
      "ONScripter, tiny game") run_one peer "$run" "$tiny_page" 3 0 "$peer" -r "$work/peer" ;;
      "every frame, tiny game") run_one tiny-every "$run" "$tiny_page" 3 0 env EMAKI_IDLE_SLEEP=0 "$emaki" "$work/emaki-tiny" ;;
      "every frame, sample") run_one sample-every "$run" "$sample_title" 2.5 1 env EMAKI_IDLE_SLEEP=0 "$emaki" "$sample" ;;
      "every frame, starter")
        run_one starter-every "$run" "$starter_title" 3 0 env EMAKI_IDLE_SLEEP=0 "$emaki" "$work/starter" ;;
      "every frame, starter ja")
        run_one starter-ja-every "$run" "$starter_title" 3 0 env EMAKI_IDLE_SLEEP=0 "$emaki" "$work/starter-ja" ;;
    esac
  done
done
[ -n "$peer" ] || echo "ONScripter is not installed (apt-get install onscripter): the peer is skipped."
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Medians, and each as a multiple of the floor's.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v c="$2" '{ print $c }' "$work/figures/$1" | median; }
echo
printf '%-24s %16s %16s %14s %16s %12s %16s %14s %14s %9s\n' "medians (x floor)" "first frame ms" "picture ms" \
  "idle CPU %" "peak MB" threads "first CPU ms" "idle x woken" "idle x 96 ms" "wakes/s"
for file in floor floor-woken floor-woken96 tiny tiny-every sample sample-every sample-silent starter starter-every \
  starter-ja starter-ja-every peer; do
  [ -f "$work/figures/$file" ] || continue
  line=""
  for column in 1 2 3 4 5 6; do
    value=$(column_median "$file" $column)
    base=$(column_median floor $column)
    line+=$(awk -v v="$value" -v b="$base" 'BEGIN { printf "%9s (%4.1fx)", v, (b > 0) ? v / b : 0 }')
    line+=" "
  done
  # Idle beside the floor that wakes as often as a frame clock would.
  value=$(column_median "$file" 3)
  base=$(column_median floor-woken 3)
  line+=$(awk -v v="$value" -v b="$base" 'BEGIN { printf "%13.1fx", (b > 0) ? v / b : 0 }')
  # And beside the floor that wakes as often as a sleeping page pumps.
  base=$(column_median floor-woken96 3)
  line+=$(awk -v v="$value" -v b="$base" 'BEGIN { printf " %13.1fx", (b > 0) ? v / b : 0 }')
  line+=$(printf ' %9s' "$(column_median "$file" 7)")
  printf '%-24s %s\n' "$file" "$line"
done

# The page's time as the fastest run of each: the run the machine's load
# disturbed least, set against the floor's fastest.
fastest() { awk -v c="$2" '{ print $c }' "$work/figures/$1" | sort -n | head -1; }
echo
printf '%-24s %16s %16s\n' "fastest of $runs (x floor)" "picture ms" "first CPU ms"
for file in floor tiny starter starter-ja peer; do
  [ -f "$work/figures/$file" ] || continue
  line=""
  for column in 2 6; do
    value=$(fastest "$file" $column)
    base=$(fastest floor $column)
    line+=$(awk -v v="$value" -v b="$base" 'BEGIN { printf "%9s (%4.1fx)", v, (b > 0) ? v / b : 0 }')
    line+=" "
  done
  printf '%-24s %s\n' "$file" "$line"
done
