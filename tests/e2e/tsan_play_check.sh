#!/usr/bin/env bash
# The program built with ThreadSanitizer plays, with no display and a
# silent sound device, and every play ends with status 32 and no report of
# the sanitizer (a race, or a thread still running at the end, which ends
# it with 66):
# - a game that draws no text and ends itself (the font configuration's
#   thread is still its own then);
# - a sound-heavy game (streamed music, long Ogg sounds decoded beside the
#   game, short waves) that ends itself;
# - the same game ended by itself right after it started long Ogg sounds,
#   in the middle of their decoding;
# - the sample played by a player's clicks past its opening movie, its
#   title and its name to its first page, then ended by two SIGTERMs;
# - the sample ended by two SIGTERMs while its opening movie decodes.
# Reports outside the project's code are left out by tests/tsan.supp only.
# Usage: tsan_play_check.sh PROGRAM SAMPLE_DIR WORK_DIR.
set -u
program=$1
sample=$2
work=$3
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work" && mkdir -p "$work"
source "$(dirname "$0")/screen_lib.sh"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work"
unset DISPLAY WAYLAND_DISPLAY
export TSAN_OPTIONS="suppressions=$here/tsan.supp halt_on_error=0 exitcode=66 report_thread_leaks=1 second_deadlock_stack=1"
failed=0

# ROW GAME [ACTIONS] [WAIT-FOR] : plays GAME; with WAIT-FOR, ends it with
# two SIGTERMs once the state digest has that pattern (or, for
# "maps:LIBRARY", once the program has that library loaded).
play() {
  local what=$1 game=$2 actions=${3:-} wait_for=${4:-}
  local log="$work/$(echo "$what" | tr -c 'a-z0-9' '_').log"
  rm -rf "$work/game" && cp -r "$game" "$work/game"
  rm -f "$work/digest"
  EMAKI_INPUT=$actions EMAKI_DIGEST="$work/digest" "$program" "$work/game" >"$log" 2>&1 &
  pid=$!
  if [ -n "$wait_for" ]; then
    local seen=""
    for _ in $(seq 1 "$(tries 480)"); do
      kill -0 $pid 2>/dev/null || break
      case "$wait_for" in
        maps:*) grep -q -- "${wait_for#maps:}" "/proc/$pid/maps" 2>/dev/null && { seen=1; break; } ;;
        *) grep -q -- "$wait_for" "$work/digest" 2>/dev/null && { seen=1; break; } ;;
      esac
      sleep 0.25
    done
    if [ -z "$seen" ]; then
      echo "row $what: FAILED: the digest never showed $wait_for"
      kill -9 $pid 2>/dev/null
      wait $pid 2>/dev/null
      failed=1
      return
    fi
    kill -TERM $pid
    sleep 0.5
    kill -TERM $pid
  fi
  local ended=""
  for _ in $(seq 1 "$(tries 480)"); do
    kill -0 $pid 2>/dev/null || { ended=1; break; }
    sleep 0.25
  done
  if [ -z "$ended" ]; then
    echo "row $what: FAILED: the game did not end"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    failed=1
    return
  fi
  wait $pid
  local status=$?
  if [ $status -ne 32 ] || grep -q 'ThreadSanitizer' "$log"; then
    echo "row $what: FAILED: status $status (32 wanted), $(grep -c 'WARNING: ThreadSanitizer' "$log") report(s):"
    grep -A30 'WARNING: ThreadSanitizer' "$log" | head -80
    failed=1
    return
  fi
  echo "row $what: ok"
}

# A game of no text that ends itself.
quiet="$work/quiet"
mkdir -p "$quiet/Script"
printf '%s\n' ':start' 'Wait 30' 'GameEnd 0' ':idle' 'Wait 1' 'Jump "idle"' >"$quiet/Script/_system.qbs"
play "a game without text ends itself" "$quiet"

# Sounds: the sample's music and waves, and a long Ogg of its own.
loud="$work/loud"
mkdir -p "$loud/Script"
cp -r "$sample/Sound" "$loud/"
cp "$sample/KZ7V_Snd.fpk" "$loud/" 2>/dev/null
sox -n -r 44100 -c 2 "$loud/Sound/long.ogg" synth 40 sine 300-900 2>/dev/null ||
  screen_fail "sox cannot make an Ogg sound here"
printf '%s\n' ':start' 'MPlay 5, "bgm01", 0, -1, 60, 60' '@100 = 0' \
  ':loop' 'PcmPlay 1, "long", 0, -1, 100, 100' 'PcmPlay 2, "long", -1, -1, 80, 80' \
  'PcmPlay 30, "SEok", -1, -1, 100, 100' 'Wait 5' 'PcmPlay 3, "long", -1, -1, 60, 60' 'Wait 5' \
  '@100 = @100 + 1' 'If @100 < 30, "loop"' 'GameEnd 0' ':idle' 'Wait 1' 'Jump "idle"' >"$loud/Script/_system.qbs"
play "a sound-heavy game ends itself" "$loud"

cutoff="$work/cutoff"
cp -r "$loud" "$cutoff"
printf '%s\n' ':start' 'MPlay 5, "bgm01", 0, -1, 60, 60' 'Wait 20' 'PcmPlay 1, "long", 0, -1, 100, 100' \
  'PcmPlay 2, "long", -1, -1, 80, 80' 'GameEnd 0' ':idle' 'Wait 1' 'Jump "idle"' >"$cutoff/Script/_system.qbs"
play "the sound-heavy game ends while its long sounds decode" "$cutoff"

# The sample, clicked through as a player does: the title's start, Return
# at the name, the pages turned.
actions="$work/actions"
{
  for tick in $(seq 5 40 1200); do
    echo "0 $tick move 400 415"
    echo "0 $((tick + 3)) button-down 0 400 415"
    echo "0 $((tick + 5)) button-up 0 400 415"
    echo "0 $((tick + 20)) key-down 28"
    echo "0 $((tick + 23)) key-up 28"
  done
  for tick in 250 650; do
    for x in 400 200; do
      echo "1 $tick move $x 500"
      echo "1 $((tick + 3)) button-down 0 $x 500"
      echo "1 $((tick + 5)) button-up 0 $x 500"
      tick=$((tick + 200))
    done
  done
} >"$actions"
play "the sample played to its first page, ended by two SIGTERMs" "$sample" "$actions" "^page=1 "
# The movie opens as the libraries are in: the first picture is decoding.
play "the sample ended by two SIGTERMs in its opening movie" "$sample" "" "maps:libavcodec"

[ $failed -eq 0 ] || { echo "FAILED: some rows failed"; exit 1; }
echo "seen: every play ended clean under ThreadSanitizer"
