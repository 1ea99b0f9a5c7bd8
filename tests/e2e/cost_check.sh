#!/usr/bin/env bash
# What the program costs a player's machine at the title, in a virtual X
# display: the sample's, the starter's and a tiny game's resident memory
# and threads stay within a budget. Memory and threads do not follow the
# machine's load as times do, so the budget holds on a busy machine too.
#
# Budget (release figures):
#   threads:  tiny game <= 4, sample and starter <= 6
#   resident: sample <= 70 MB, starter <= 40 MB, tiny game <= 34 MB (three
#             times the 11.4 MB a bare SDL program with the same window, one
#             frame and a looping tone keeps here; bench/floor.c)
# Under the sanitizers the resident figure leaves out what they add: their
# shadow memory, their runtime, and the program's own (instrumented, many
# times larger) code; their allocator keeps no quarantine for the run. What
# is left runs some 3 MB above the release program's figure (their
# allocator's bookkeeping outweighs the release code left out), and is held
# to the same budget.
# Prints every figure; fails when one is over.
# Usage: cost_check.sh PROGRAM SAMPLE_DIR STARTER_DIR WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$(realpath "$1")
sample=$2
starter=$3
work=$4
# Room for a window a game's saved settings place away from the corner.
export SCREEN_SIZE=1024x768
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
export ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0:malloc_context_size=0"
export XDG_RUNTIME_DIR="$work"
export SDL_AUDIODRIVER=dummy
failed=0

# A tiny game: a picture, a line of text, a looping tone, a click wait.
tiny="$work/tiny-source"
mkdir -p "$tiny/Graph" "$tiny/Sound" "$tiny/Script"
convert -size 800x600 xc:'rgb(90,60,40)' "BMP3:$tiny/Graph/bg.bmp"
sox -n -r 44100 -c 2 -b 16 "$tiny/Sound/tone.wav" synth 4 sine 220 vol 0.2 2>/dev/null
printf '%s\r\n' ':start' 'FontCtrl 0, 273, 0, 1' 'FontCtrl 0, 274, 0, "IPAゴシック"' \
  'FontCtrl 0, 289, 0, 24, 12, 400' 'FontCtrl 0, 305, 18, 0, 0' 'FontCtrl 0, 0' \
  'LoadPic 1, "bg"' 'CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0' 'CShow 0, 1' \
  'PcmPlay 5, "tone", 0, -1, 100, 100' \
  'SMake 10, 800, 64, 0' 'CMake 30, 10, 0, 0, 800, 64, 40, 438, 0, 30' 'CCKey 30, 0xFF00FF00' \
  'CExtDraw 30, 17' 'CShow 30, 1' 'TSet 30, 18, 0, 0, 0, 1, 0, 0' \
  '{30 おはよう。\p}' '@10 = 1' 'Wait 100' | iconv -f UTF-8 -t CP932 >"$tiny/Script/_system.qbs"

# Resident kB of PID in mappings that are not the sanitizers' (their shadow
# lies between 0x7fff8000 and 0x10007fff8000, their runtime is libasan and
# libubsan) and, under them, not the program's own file.
counted_kb() {
  local pid=$1 sanitized=$2
  awk -v program="$program" -v sanitized="$sanitized" '
    function hex(s,   n, i) {
      n = 0
      for (i = 1; i <= length(s); ++i) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n
    }
    /^[0-9a-f]+-[0-9a-f]+ / {
      split($1, range, "-")
      start = hex(range[1])
      path = $6
      skip = sanitized && (start >= 2147450880 && start < 17592186011648 ||
                           path ~ /lib(asan|ubsan)\.so/ || path == program)
      next
    }
    /^Rss:/ { if (!skip) total += $2 }
    END { print total + 0 }' "/proc/$pid/smaps"
}

# Waits up to 60 s for the game's window to show the game points "X Y R,G,B".
wait_title() {
  local what=$1
  shift
  for _ in $(seq 1 "$(tries 240)"); do
    shows_game 800x600 "$@" && { echo "seen: $what"; return 0; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  screen_fail "$what: $last_seen"
}

status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

# NAME GAME_DIR BUDGET_MB MAX_THREADS, then the title's points to wait for.
measure() {
  local name=$1 game=$2 budget=$3 most=$4
  shift 4
  rm -rf "$work/$name" && cp -r "$game" "$work/$name"
  "$program" "$work/$name" >"$work/program.log" 2>&1 &
  pid=$!
  wait_title "$name: the title" "$@"
  # What the title's first frames start (fonts, sound, a loader) is done
  # once the thread count has held for half a second.
  local threads last=-1 held=0
  for _ in $(seq 1 "$(tries 40)"); do
    threads=$(status_field "$pid" Threads)
    if [ "$threads" = "$last" ]; then
      held=$((held + 1))
      [ $held -ge 5 ] && break
    else
      held=0
      last=$threads
    fi
    sleep 0.1
  done
  local sanitized=0
  grep -q -e 'libasan' -e '__asan' "/proc/$pid/maps" 2>/dev/null && sanitized=1
  local rss hwm kb
  rss=$(status_field "$pid" VmRSS)
  hwm=$(status_field "$pid" VmHWM)
  kb=$(counted_kb "$pid" "$sanitized")
  local mb
  mb=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
  printf 'row %s: resident %.1f MB (peak %.1f MB) of which counted %s MB (budget %s), threads %s (budget %s)' \
    "$name" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$hwm" 'BEGIN { print k / 1024 }')" \
    "$mb" "$budget" "$threads" "$most"
  [ "$sanitized" = 1 ] && printf ' [sanitized build]'
  echo
  if awk -v m="$mb" -v b="$budget" 'BEGIN { exit !(m > b) }'; then
    echo "FAILED: $name keeps $mb MB resident at the title, over $budget MB"
    failed=1
  fi
  if [ "$threads" -gt "$most" ]; then
    echo "FAILED: $name runs $threads threads at the title, over $most"
    failed=1
  fi
  # Nothing of the game is looked at after this: ended at once.
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

trap screen_stop EXIT
measure tiny "$tiny" 34 4 100 100 "90,60,40"
measure sample "$sample" 70 6 100 450 "31,191,160" 400 300 "255,255,255" 650 120 "207,51,160"
measure starter "$starter" 40 6 285 255 "40,60,100" 285 311 "40,60,100"
exit $failed
