#!/usr/bin/env bash
# A composition in progress in a name-entry field, in a virtual X display.
# Xvfb has no input method, so the game (name_entry_game.sh) runs in
# compose_driver, the program with a stand-in input method that delivers
# SDL's own text-editing and text-input events when told to. "なまえ" being
# typed shows in the unconverted input's colour; being converted with "ま"
# selected, each clause in its part's colour and the selected one on its
# background; committed, in the field's text colour, with the very glyphs
# of the composition; Return confirms it and a request to end closes the
# game with status 32. The input method was last told to open its windows
# at the caret after the name.
# Usage: compose_screen_check.sh COMPOSE_DRIVER QBSC WORK_DIR. Exits 77
# (skipped) when no X server can be started here.
set -u
program=$1
qbsc=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
source "$(dirname "$0")/name_entry_game.sh"
screen_enter "$work" "$@"

name_entry_game "$qbsc"
export COMPOSE_TRIGGER="$work/trigger"
screen_launch "$program" "$game"

white="#FFFFFF" yellow="#FFFF00" cyan="#00FFFF" blue="#0000FF" magenta="#FF00FF"
# The field's surface on the screen, and where the three full-width
# characters of a text at its start go: 24 pixels each from (100, 200), one
# line of 24 pixels.
field=480x48+100+200
text=72x24+100+200
cell=(24x24+100+200 24x24+124+200 24x24+148+200)

# Pixels of exactly COLOUR in the last screenshot's area WxH+X+Y.
colour_pixels() {
  convert "$work/shot.png" -crop "$1" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:round(mean*w*h)]" info:
}

# The area's pixels of COLOUR as a black and white picture NAME.png.
colour_mask() {
  convert "$work/shot.png" -crop "$1" +repage -fill black +opaque "$2" -fill white -opaque "$2" "$work/$3.png"
}

# Pixels that differ between the pictures A.png and B.png.
mask_difference() {
  compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1
}

problem=""
# Whether COLOUR has at least N pixels in AREA and none elsewhere in the field.
only_in() {
  local colour=$1 area=$2 n=$3 inside all
  inside=$(colour_pixels "$area" "$colour")
  all=$(colour_pixels "$field" "$colour")
  [ "$inside" -ge "$n" ] || { problem="$inside pixels of $colour in $area, expected $n or more"; return 1; }
  [ "$all" -eq "$inside" ] || { problem="$((all - inside)) pixels of $colour in the field outside $area"; return 1; }
}

# Whether no pixel of the field has any of the colours.
none_of() {
  local colour n
  for colour in "$@"; do
    n=$(colour_pixels "$field" "$colour")
    [ "$n" -eq 0 ] || { problem="$n pixels of $colour in the field"; return 1; }
  done
}



# Each character of the text drawn in its cell; nothing of the composition's
# colours anywhere else in the field.
typing_shown() {
  only_in "$yellow" "$text" 60 || return 1
  local i n
  for i in 0 1 2; do
    n=$(colour_pixels "${cell[$i]}" "$yellow")
    [ "$n" -ge 20 ] || { problem="$n pixels of $yellow in ${cell[$i]}, expected 20 or more"; return 1; }
  done
  none_of "$white" "$cyan" "$blue" "$magenta"
}

# The clause before the selection cyan, the selected clause white on blue,
# the clause after it magenta. The background fills the selected clause's
# whole cell: no pixel of the game's background shows through there.
converting_shown() {
  only_in "$cyan" "${cell[0]}" 20 && only_in "$white" "${cell[1]}" 20 && only_in "$blue" "${cell[1]}" 288 &&
    only_in "$magenta" "${cell[2]}" 20 && none_of "$yellow" || return 1
  local lit
  lit=$(($(colour_pixels "${cell[1]}" "$blue") + $(colour_pixels "${cell[1]}" "$white")))
  [ "$lit" -eq $((24 * 24)) ] || { problem="$lit of the selected clause's 576 pixels are white or blue"; return 1; }
}

committed_shown() {
  only_in "$white" "$text" 60 && none_of "$yellow" "$cyan" "$blue" "$magenta"
}

# The background, and an empty field over it.
wait_shows "the game's background" 50 50 "32,48,64" 400 220 "32,48,64"
screen_shot
none_of "$white" "$yellow" "$cyan" "$blue" "$magenta" || screen_fail "the empty field: $problem"

# Keys go to the window under the pointer: a click there first, for the
# Return at the end.
xdotool mousemove 400 300 click 1
sleep 0.5

deliver 1
wait_for "the composition being typed, in the input's colour" typing_shown
colour_mask "$text" "$yellow" typed
for i in 0 1 2; do colour_mask "${cell[$i]}" "$yellow" "typed$i"; done
cp "$work/shot.png" "$work/shot-typing.png"

deliver 2
wait_for "the composition being converted, each clause in its colour" converting_shown
# The same glyphs in the same places as while typing: the background is
# behind the selected clause's text, not over it.
colour_mask "${cell[0]}" "$cyan" clause0
colour_mask "${cell[1]}" "$white" clause1
colour_mask "${cell[2]}" "$magenta" clause2
for i in 0 1 2; do
  [ "$(mask_difference "typed$i" "clause$i")" -eq 0 ] || screen_fail "clause $i is not the typed character"
done
echo "seen: the clauses are the typed characters"
cp "$work/shot.png" "$work/shot-converting.png"

deliver 3
wait_for "the committed name in the field's text colour" committed_shown
colour_mask "$text" "$white" committed
[ "$(mask_difference typed committed)" -eq 0 ] || screen_fail "the committed text is not the composition's"
echo "seen: the committed name is the composition's text"
cp "$work/shot.png" "$work/shot-committed.png"

xdotool key Return
wait_shows "the name confirmed" 50 50 "0,192,0"
committed_shown || screen_fail "the field after the name was confirmed: $problem"
colour_mask "$text" "$white" confirmed
[ "$(mask_difference committed confirmed)" -eq 0 ] || screen_fail "the field changed when the name was confirmed"
echo "seen: the field keeps the name"

screen_close_expect 32
# In window pixels, which in a window at (0, 0) are the picture's: the
# field at (100, 200), three full-width characters of 24 pixels in.
told=$(cat "$COMPOSE_TRIGGER.rect" 2>/dev/null)
[ "$told" = "172,200 24x24" ] || screen_fail "the input method was told \"$told\", expected 172,200 24x24"
echo "seen: the input method told to open at the caret"
