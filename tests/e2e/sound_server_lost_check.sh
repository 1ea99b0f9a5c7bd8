#!/usr/bin/env bash
# A real sound server (PulseAudio on a null sink) killed for good under a
# game that waits for its voice: the game says once that the device was
# lost, plays on silent, and the voice wait still ends, on the game's clock.
# Then a game started before its server: it says once that there is no
# sound and plays through the server as soon as that comes up.
# Usage: sound_server_lost_check.sh PROGRAM WORK_DIR. Exits 77 (skipped)
# without pulseaudio, pactl or sox.
set -u
program=$1
work=$2
for tool in pulseaudio pactl sox; do
  command -v "$tool" > /dev/null || { echo "skipped: no $tool here"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/run" "$work/game/Script" "$work/game/Sound"
# The server's socket and files in the work folder; no client starts
# another server once this one is gone.
export XDG_RUNTIME_DIR="$work/run" HOME="$work/run" PULSE_CLIENTCONFIG="$work/run/client.conf"
printf 'autospawn = no\n' > "$PULSE_CLIENTCONFIG"
unset EMAKI_LOG SDL_AUDIODRIVER PULSE_SERVER
export SDL_VIDEODRIVER=dummy

server=
game=
fail() {
  echo "FAIL: $*" >&2
  [ -n "$game" ] && kill -9 "$game" 2> /dev/null
  [ -n "$server" ] && kill -9 "$server" 2> /dev/null
  exit 1
}

pulseaudio --daemonize=no -n --exit-idle-time=-1 --load=module-native-protocol-unix 2> "$work/server.err" &
server=$!
for _ in $(seq 1 200); do
  pactl info > /dev/null 2>&1 && break
  kill -0 "$server" 2> /dev/null || { echo "skipped: pulseaudio does not start here: $(cat "$work/server.err")"; exit 77; }
  sleep 0.1
done
pactl info > /dev/null 2>&1 || fail "pulseaudio did not answer"
pactl load-module module-null-sink > /dev/null || fail "no null sink"

# Eight seconds of voice: the server goes while it plays.
sox -n -r 22050 -c 1 -b 16 "$work/game/Sound/vo01.wav" synth 8 sine 440 || fail "sox made no voice"
printf '%s\n' ':s' 'ILoadGbl' 'SysVoice 1, 1, 1, 1, 1, "vo01"' 'SysVoice 16, 7, 1, 1, 60' \
  '// the global save appears once the voice plays' 'IGblValSet 5, 60, 1' \
  ':vw' 'Wait 1' '@62 = @62 + 1' 'SysVoice 17, 61, 0' 'If @61, "vw"' \
  'IGblValSet 6, 62, 1' '@10 = 1' 'Wait 100' > "$work/game/Script/_system.qbs"

"$program" "$work/game" 2> "$work/game.err" &
game=$!
for _ in $(seq 1 600); do
  [ -s "$work/game/KZ7V_gbl.dat" ] && break
  kill -0 "$game" 2> /dev/null || fail "the game ended early: $(cat "$work/game.err")"
  sleep 0.1
done
[ -s "$work/game/KZ7V_gbl.dat" ] || fail "the voice did not start"
streams=$(pactl list short sink-inputs | wc -l)
[ "$streams" -ge 1 ] || fail "the game plays nothing through the server"
kill -9 "$server"
wait "$server" 2> /dev/null
server=

# Eight seconds of voice and the program's own end; a wait that stands
# never ends.
for _ in $(seq 1 900); do
  kill -0 "$game" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$game" 2> /dev/null && fail "still waiting for its voice 90 s after the server went: $(cat "$work/game.err")"
wait "$game"
status=$?
game=
[ $status -eq 32 ] || fail "ended with $status, expected 32: $(cat "$work/game.err")"
line='the sound device was lost: the game plays on silent and opens it again when it can'
[ "$(cat "$work/game.err")" = "$line" ] || fail "said: $(cat "$work/game.err")"
value() { od -An -t d4 -j $((3680 + 4 * $1)) -N 4 "$work/game/KZ7V_gbl.dat" | tr -d ' '; }
[ "$(value 5)" = 1 ] || fail "the voice was not played: $(value 5)"
ticks=$(value 6)
# Late frames drop ticks on a busy machine: a floor, not a measure.
[ "$ticks" -ge 100 ] || fail "the voice wait took $ticks ticks: it ended before the voice did"
echo "seen: the server killed under the voice; the wait ended after $ticks ticks, and stderr: $line"

# A fresh runtime folder: no server, not even its socket.
export XDG_RUNTIME_DIR="$work/run2"
mkdir -p "$XDG_RUNTIME_DIR"
printf '%s\n' ':s' 'Wait 6000' '@10 = 1' 'Wait 100' > "$work/game/Script/_system.qbs"
"$program" "$work/game" 2> "$work/late.err" &
game=$!
for _ in $(seq 1 300); do
  [ -s "$work/late.err" ] && break
  kill -0 "$game" 2> /dev/null || fail "the game ended early: $(cat "$work/late.err")"
  sleep 0.1
done
pulseaudio --daemonize=no -n --exit-idle-time=-1 --load=module-native-protocol-unix --load=module-null-sink \
  2> "$work/server.err" &
server=$!
# Looked for once a second; a busy machine may take longer to answer.
for _ in $(seq 1 300); do
  [ "$(pactl list short sink-inputs 2> /dev/null | wc -l)" -ge 1 ] && break
  kill -0 "$game" 2> /dev/null || fail "the game ended early: $(cat "$work/late.err")"
  sleep 0.1
done
[ "$(pactl list short sink-inputs 2> /dev/null | wc -l)" -ge 1 ] || fail "the game did not open the server that came up"
kill "$game"
wait "$game"
status=$?
game=
kill -9 "$server"
wait "$server" 2> /dev/null
server=
[ $status -eq 32 ] || fail "ended with $status, expected 32: $(cat "$work/late.err")"
late='no sound: audio: no sound server or sound device was found'
[ "$(cat "$work/late.err")" = "$late" ] || fail "said: $(cat "$work/late.err")"
echo "seen: a game started before its server plays through it once it is there; stderr: $late"
rm -rf "$work"
