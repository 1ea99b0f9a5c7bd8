#!/usr/bin/env bash
# The instance lock belongs to the game folder: while one game runs, a game
# in another folder starts and ends as usual, and a second copy of the
# running one, even named through a link, is refused with status 1 and one
# line on stderr.
# Usage: two_games_check.sh PROGRAM WORK_DIR
set -u
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/run" "$work/first/Script" "$work/second/Script"
printf ':s\nWait 3000\n@10 = 1\nWait 100\n' > "$work/first/Script/_system.qbs"
printf ':s\nWait 2\n@10 = 1\nWait 100\n' > "$work/second/Script/_system.qbs"
ln -s "$work/first" "$work/first_link"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/run"
unset EMAKI_LOG

first=
fail() {
  echo "FAIL: $*" >&2
  [ -n "$first" ] && kill "$first" 2>/dev/null
  exit 1
}

"$program" "$work/first" 2> "$work/first.err" &
first=$!
# The first copy holds its lock once the lock file is there and its start
# script has been compiled.
for _ in $(seq 1 600); do
  [ -f "$work/first/ScrBin/_system.qbx" ] && break
  kill -0 "$first" 2>/dev/null || fail "the first game ended early: $(cat "$work/first.err")"
  sleep 0.1
done
[ -f "$work/first/ScrBin/_system.qbx" ] || fail "the first game did not start"
ls "$work/run"/TARNVEL_GAMES_CLASS-*.lock > /dev/null 2>&1 || fail "no lock file in the runtime folder"

"$program" "$work/second" 2> "$work/second.err"
status=$?
[ $status -eq 32 ] || fail "the other game ended with $status, expected 32: $(cat "$work/second.err")"

"$program" "$work/first_link/" 2> "$work/again.err"
status=$?
[ $status -eq 1 ] || fail "the second copy ended with $status, expected 1"
line='^another copy of the game is running \(it holds the lock .*/TARNVEL_GAMES_CLASS-[0-9a-f]{16}\.lock\)$'
[ "$(wc -l < "$work/again.err")" -eq 1 ] && grep -Eq "$line" "$work/again.err" ||
  fail "the second copy said: $(cat "$work/again.err")"
kill -0 "$first" 2>/dev/null || fail "the first game did not keep running"
kill "$first"
wait "$first" 2>/dev/null
echo "seen: another folder ended with 32 beside the running game; its second copy: $(cat "$work/again.err")"
rm -rf "$work"
