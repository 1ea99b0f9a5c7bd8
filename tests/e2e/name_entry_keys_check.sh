#!/usr/bin/env bash
# Keys of a real keyboard in a name-entry field, in a virtual X display (the
# small game of name_entry_game.sh): keypad 4 held with NumLock on types 4s
# and the caret stays after them, its repeat is not the caret's Left; and
# Alt+F4 in the same frame as a typed letter ends the game, as it does alone.
# Usage: name_entry_keys_check.sh PROGRAM QBSC WORK_DIR. Exits 77 (skipped)
# when no X server can be started here.
set -u
program=$1
qbsc=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
source "$(dirname "$0")/name_entry_game.sh"
screen_enter "$work" "$@"

name_entry_game "$qbsc"
field=480x48+100+200

# The right edge (the column after the last white pixel) of the text in the
# last screenshot, as a screen x; 100 for an empty field.
text_end() {
  local box
  box=$(convert "$work/shot.png" -crop "$field" +repage -fill black +opaque white -format "%@" info:)
  case $box in
    0x0* | "") echo 100 ;;
    *)
      local w=${box%%x*} rest=${box#*+}
      echo $((100 + ${rest%%+*} + w))
      ;;
  esac
}

# The screen x of the caret's red mark in the last screenshot.
caret_x() {
  local box
  box=$(convert "$work/shot.png" -crop 800x8+0+256 +repage -fill black +opaque "rgb(255,0,0)" -format "%@" info:)
  local rest=${box#*+}
  echo "${rest%%+*}"
}

start_game() {
  screen_launch "$program" "$game"
  wait_shows "the game's background" 50 50 "32,48,64" 400 220 "32,48,64"
  # Keys go to the window under the pointer; a click there first.
  xdotool mousemove 400 300 click 1
  sleep 0.5
}

# The caret mark stands in the last column of the text: after the last
# character and less than a column (12 pixels) right of its ink.
caret_after_text() {
  local what=$1 end caret
  screen_shot
  end=$(text_end)
  caret=$(caret_x)
  echo "text ends at $end, caret at $caret"
  [ "$caret" -ge "$end" ] && [ "$caret" -le $((end + 12)) ] || screen_fail "$what: caret at $caret, text ends at $end"
}

start_game
xdotool type --delay 80 "ab"
wait_white "letters in the field" "$field" -gt 50
sleep 0.5
caret_after_text "after ab"

xdotool key Num_Lock
sleep 0.3
xdotool keydown KP_4
sleep 1.2
xdotool keyup KP_4
sleep 0.5
caret_after_text "keypad 4 held with NumLock"
cp "$work/shot.png" "$work/held.png"
ab_and_4s=$(text_end)
[ "$ab_and_4s" -gt $((100 + 4 * 12)) ] || screen_fail "holding keypad 4 typed fewer than three 4s"
echo "seen: keypad 4 held types 4s and the caret stays after them"
xdotool key Num_Lock
sleep 0.3
screen_stop
wait "$pid" 2>/dev/null
rm -rf "$work/game"

# Alt+F4 with a letter typed just before or after it, and alone, all in
# one burst of events: Alt goes up in the same frame as F4 goes down.
for keys in "c alt+F4" "alt+F4 c" "alt+F4"; do
  start_game
  xdotool type --delay 80 "ab"
  wait_white "letters in the field" "$field" -gt 50
  sleep 0.5
  xdotool key --delay 0 $keys
  for _ in $(seq 1 "$(tries 40)"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -0 "$pid" 2>/dev/null && screen_fail "xdotool key $keys did not end the game"
  wait "$pid"
  echo "seen: xdotool key $keys ended the game (status $?)"
  rm -rf "$work/game"
done
