#!/usr/bin/env bash
# A name-entry field in a virtual X display: a small game made here (its
# script compiled by qbsc) opens a text-input field; a name typed with
# xdotool shows in the field, Return confirms it and the game marks that
# with a green square, and a request to end closes it with status 32.
# Xvfb has no input method, so the text arrives committed, as SDL's text
# input events of the typed keys; compositions are checked headless.
# Usage: name_entry_screen.sh PROGRAM QBSC WORK_DIR. Exits 77 (skipped) when
# no X server can be started here.
set -u
program=$1
qbsc=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"

# The game: a dark background, the field in object 30 at (100, 200) with
# white text (colour 1, set through a message window), one edit step a
# tick until Return, then the name copied out and the square shown.
game="$work/made"
mkdir -p "$game/ScrBin"
cat >"$work/_system.qbs" <<'EOF'
:s
FontCtrl 0, 273, 0, 1
FontCtrl 0, 274, 0, "IPAGothic"
FontCtrl 0, 289, 0, 24, 12, 400
FontCtrl 0, 305, 18, 0, 0
FontCtrl 0, 0
SMake 11, 64, 64, 0
CMake 40, 11, 0, 0, 64, 64, 0, 0, 0, 1
TSet 40, 18, 0, 0, 0, 1, 0, 0
{40 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\e}
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF203040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
SMake 10, 480, 48, 0
CMake 30, 10, 0, 0, 480, 48, 100, 200, 0, 30
CCKey 30, 0xFF00FF00
CShow 30, 1
IMMCtrl -1, 128, 0, 30, 16, 20, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0
IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1
IMMCtrl -1, 17, 1
IMMCtrl -1, 49, 1
IMMCtrl -1, 145, 0
:edit
IMMCtrl 200, 146, 0x10, 201, 202
If @200 "done"
Wait 1
Jump "edit"
:done
IMMCtrl -1, 147
IMMCtrl -1, 148, 300, 0
SMake 12, 100, 100, 0
SFillR 12, 0, 0, 100, 100, 0xFF00C000
CMake 1, 12, 0, 0, 100, 100, 0, 0, 0, 5
CShow 1, 1
:end
Wait 1
Jump "end"
EOF
"$qbsc" -o "$game/ScrBin/_system.qbx" "$work/_system.qbs" || { echo "FAILED: qbsc did not compile the game"; exit 1; }

screen_launch "$program" "$game"

# The background, and an empty field over it.
wait_shows "the game's background" 50 50 "32,48,64" 400 220 "32,48,64"
screen_shot
[ "$(white_pixels 480x48+100+200)" -eq 0 ] || screen_fail "the empty field shows text"

# Keys go to the window under the pointer; a click there first.
xdotool mousemove 400 300 click 1
sleep 0.5
xdotool type --delay 80 "Emaki"
wait_white "letters in the field" 480x48+100+200 -gt 100
# The last letters may still be on their way.
sleep 1
screen_shot
typed=$(white_pixels 480x48+100+200)
# Five half-width letters of 12 pixels: nothing right of them.
[ "$(white_pixels 400x48+170+200)" -eq 0 ] || screen_fail "text beyond the five letters"
echo "seen: the typed name in the field"
cp "$work/shot.png" "$work/typed.png"

sleep 0.5
xdotool key Return
wait_shows "the name confirmed" 50 50 "0,192,0"
screen_shot
[ "$(white_pixels 480x48+100+200)" -eq "$typed" ] || screen_fail "the field changed when the name was confirmed"
echo "seen: the field keeps the name"

screen_close_expect 32
