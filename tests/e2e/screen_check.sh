#!/usr/bin/env bash
# Plays the sample game in a virtual X display as a newcomer would and checks
# what the window shows: the game's caption, the title fading in and its
# menu, its tiles once "start" is clicked, a name typed into a field, then
# the room with typed text, snow falling on its wall and the page-wait mark;
# a click turns the page to a choice of two answers; the answer chosen leads
# to the second page, whose button row opens the backlog and the save
# screen, where a save shows its thumbnail, and the load screen, whose slot
# brings the page back with its page-wait mark; a request to end
# opens the quit menu, whose "yes" closes it with status 32.
# Usage: screen_check.sh PROGRAM SAMPLE_DIR WORK_DIR. Exits 77 (skipped) when
# no X server can be started here.
set -u
program=$1
sample=$2
work=$3
source "$(dirname "$0")/screen_lib.sh"
screen_enter "$work" "$@"
# Two frames the checks look for pass: the title fading in and its tiles.
# This copy of the game lets them last: the fade counted in frames shown
# (which come no faster than one per 16 ms, where ticks may catch up in
# bursts), six a step instead of one, about 12 s; and the tiles held 400
# frames instead of 45, so a screenshot on a busy machine still finds them.
cp -r "$sample" "$work/sample"
# Without the system pack the scripts are compiled from this copy's sources:
# the pack's compiled ones would be found first.
rm "$work/sample/KZ7V_Sys.fpk"
script="$work/sample/Script/_system.qbs"
frame='Wait 1\r\nRedrawWait\r'
LC_ALL=C sed -i -e "s/^CAlpha 1, @51\\r\$/&\\n$frame\\n$frame\\n$frame\\n$frame\\n$frame/" \
  -e 's/^If @57 < 45, "hold"\r$/If @57 < 400, "hold"\r/' "$script"
redraws() { LC_ALL=C grep -c $'^RedrawWait\r$' "$1"; }
[ "$(redraws "$script")" -eq $(($(redraws "$sample/Script/_system.qbs") + 5)) ] &&
  [ "$(LC_ALL=C grep -c $'^If @57 < 400, "hold"\r$' "$script")" -eq 1 ] ||
  { echo "FAILED: the sample's fade or tiles are not where this check slows them"; exit 1; }
screen_launch "$program" "$work/sample"

# The game names itself in the caption.
caption=$(window_caption "空の見える部屋")
if [ "$caption" != "空の見える部屋" ]; then
  echo "FAILED: the window's caption is \"$caption\""
  exit 1
fi
echo "seen: the window's caption"

# The title fades in where the player can see it: two screenshots half a
# second apart are both part way and differ.
lane() {
  convert "$work/$1" -format "%[fx:int(255*p{650,120}.r)],%[fx:int(255*p{650,120}.g)]" info:
}
fading() { [ "$1" != "0,0" ] && [ "$1" != "207,51" ]; }
first=""
for _ in $(seq 1 "$(tries 200)"); do
  screen_shot && cp "$work/shot.png" "$work/fade1.png"
  first=$(lane fade1.png)
  fading "$first" && break
  sleep 0.02
done
fading "$first" || screen_fail "the title fade was never seen part way (last $first)"
sleep 0.5
screen_shot && cp "$work/shot.png" "$work/fade2.png"
second=$(lane fade2.png)
fading "$second" || screen_fail "the fade was over within half a second ($first, then $second)"
[ "$first" != "$second" ] || screen_fail "the fade stood still ($first)"
echo "seen: the title fading in ($first, then $second)"

# The title's gradient (red across, green down) with its white disc; it
# waits for a click.
wait_shows "title" 100 450 "31,191,160" 400 300 "255,255,255" 650 120 "207,51,160"
# With its menu: the frame's border, both items' bars and their white labels;
# the item under the mouse lights.
xdotool mousemove 20 20
wait_shows "title menu" 300 375 "230,230,255" 320 395 "60,70,130" 320 445 "60,70,130" 320 495 "60,70,130" \
  320 545 "60,70,130"
[ "$(white_pixels 120x24+340+405)" -gt 50 ] || screen_fail "the title menu's first item has no label"
[ "$(white_pixels 72x24+364+555)" -gt 25 ] || screen_fail "the title menu's last item has no label"
cp "$work/shot.png" "$work/title-menu.png"
xdotool mousemove 400 415
wait_shows "the title menu's start lit" 320 395 "200,140,50" 320 445 "60,70,130"
xdotool click 1
# The title breaks up into tiles of 40 pixels, each the colour at its centre
# (120, 440) and (640, 120); then the room comes into focus.
wait_shows "title in tiles" 100 450 "38,187,160" 139 421 "38,187,160" 650 120 "204,51,160"
# Then the player's name on black: a framed field, empty, with the question
# below; typed letters show in it and Return takes them.
wait_shows "name entry" 150 340 "230,230,255" 152 342 "30,40,90" 100 100 "0,0,0"
[ "$(white_pixels 192x24+304+452)" -gt 100 ] || screen_fail "the name entry asks nothing"
# Empty but for its caret, 2 pixels wide at its start.
[ "$(white_pixels 478x48+162+346)" -eq 0 ] || screen_fail "the name field does not start empty"
xdotool type --delay 50 "Sora"
wait_white "the typed name in the field" 480x48+160+346 -gt 30 40
cp "$work/shot.png" "$work/name-entry.png"
xdotool key Return
# The room: the wall, the sky in its window, the girl's dress.
wait_shows "room and standing character" 100 100 "189,167,130" 600 150 "150,200,240" 330 300 "200,60,90"
# Typed text: white pixels on the first line.
wait_white "typed text" 460x40+40+450 -gt 50
cp "$work/shot.png" "$work/first-page.png"
# The message window's button row: the backlog button, a blue bar with
# white lines, at its bottom right.
wait_shows "the message window's button row" 704 562 "60,80,150" 720 564 "255,255,255" 720 566 "60,80,150"

# Once the first page is typed (the closing bracket of its second line is
# there), a click turns the page: the second page has one short line, so
# where the first line ended is empty.
wait_white "the first page typed to its end" 24x30+304+485 -gt 5 240
# The page-wait mark stands after the last line's closing bracket.
wait_white "the page-wait mark" 40x40+328+470 -gt 20 40 0.1

# While the page waits, snow falls on the wall left of the girl: pixels
# change between two screenshots where the flakes fall (x 136 to 264, y 126
# to 394) and nowhere else above the message window.
changed_pixels() {
  convert "$work/snow-a.png" -crop "$1" +repage "$work/snow-ca.png"
  convert "$work/snow-b.png" -crop "$1" +repage "$work/snow-cb.png"
  printf '%.0f' "$(compare -metric AE "$work/snow-ca.png" "$work/snow-cb.png" null: 2>&1)"
}
screen_shot && cp "$work/shot.png" "$work/snow-a.png"
sleep 0.5
screen_shot && cp "$work/shot.png" "$work/snow-b.png"
snow=$(changed_pixels 129x269+136+126)
[ "$snow" -gt 20 ] || screen_fail "no snow falls on the wall ($snow pixels changed)"
# Above the message window (y 0 to 419) no pixel changes but the snow's.
still=$(($(changed_pixels 800x420+0+0) - snow))
[ "$still" -eq 0 ] || screen_fail "$still pixels changed outside the snow"
echo "seen: snow falling on the wall ($snow pixels changed), nowhere else"
sleep 0.5
xdotool mousemove 400 500 click 1
wait_white "the page turned" 120x40+380+450 -lt 5
# Her question and two answers; the answer under the mouse is lit by its bar.
wait_white "the choice's second answer" 264x24+64+524 -gt 100
[ "$(white_pixels 264x24+64+488)" -gt 100 ] || screen_fail "the choice's first answer is not there"
xdotool mousemove 200 538
wait_shows "the choice, its second answer lit" 58 522 "32,128,96" 395 553 "32,128,96"
cp "$work/shot.png" "$work/choice.png"
xdotool click 1
# The second page's words wait for the standing character's pose change.
wait_white "second page" 460x40+40+450 -gt 50

# The window's button row, auto to the backlog; the backlog button opens
# the backlog over the room with this page's words; the right button closes it.
wait_shows "the button row" 448 561 "60,80,150" 512 561 "60,80,150" 576 561 "60,80,150" 640 561 "60,80,150" \
  704 561 "60,80,150"
xdotool mousemove 730 570
wait_shows "the backlog button lit" 704 561 "210,150,60"
xdotool click 1
wait_shows "the backlog" 21 200 "230,230,255" 400 61 "230,230,255"
wait_white "the page's words in the backlog" 700x120+40+100 -gt 100 40
cp "$work/shot.png" "$work/backlog.png"
xdotool mousemove 400 300 click 3
wait_shows "the room again" 21 200 "199,174,130"

# The row's save button opens the save screen; a click on the first slot
# saves there, and its thumbnail (no longer the empty slot's grey) and date
# show; the right button goes back to the page.
xdotool mousemove 600 570
wait_shows "the save button lit" 576 561 "210,150,60"
xdotool click 1
wait_shows "the save screen" 120 40 "230,230,255" 679 559 "230,230,255" 150 110 "60,60,70"
xdotool mousemove 400 150 click 1
wait_white "slot 1's date" 64x24+456+152 -gt 20 80
shows 150 110 "60,60,70" && screen_fail "slot 1 shows no thumbnail after the save"
cp "$work/shot.png" "$work/save-screen.png"
xdotool mousemove 400 300 click 3
wait_shows "the room again" 21 200 "199,174,130"

# The row's load button opens the load screen; slot 1 brings the saved page
# back, typed anew, and its page-wait mark bobs again: the load kept the
# cursor sheets. Once the words stand, only the mark moves in the window.
xdotool mousemove 664 570
wait_shows "the load button lit" 640 561 "210,150,60"
xdotool click 1
wait_shows "the load screen" 120 40 "230,230,255" 679 559 "230,230,255"
xdotool mousemove 400 150 click 1
wait_shows "the room after the load" 21 200 "199,174,130"
wait_white "the loaded page's words" 460x40+40+450 -gt 50
# The words stand once the page is typed to its end, where the mark shows
# after its closing bracket (at either height of its bob); a moment's sleep
# would not do, a busy machine may still be typing.
wait_white "the loaded page typed to its end, its page-wait mark" 32x28+412+456 -gt 100 240
# Each later look is held against the first, one screenshot a look: a busy
# machine makes every screenshot slow.
bobbed=0
screen_shot && cp "$work/shot.png" "$work/mark-a.png"
convert "$work/mark-a.png" -crop 620x100+20+445 +repage "$work/mark-ca.png"
for looks in $(seq 1 40); do
  sleep 0.2
  screen_shot && cp "$work/shot.png" "$work/mark-b.png"
  convert "$work/mark-b.png" -crop 620x100+20+445 +repage "$work/mark-cb.png"
  bobbed=$(printf '%.0f' "$(compare -metric AE "$work/mark-ca.png" "$work/mark-cb.png" null: 2>&1)")
  [ "$bobbed" -gt 0 ] && break
done
[ "$bobbed" -gt 0 ] || screen_fail "no page-wait mark moves after the load"
echo "seen: the page-wait mark after the load ($bobbed pixels changed, look $looks)"

# A request to end from outside goes the close box's way: the quit menu, a
# ring for yes and a cross for no, over the room; yes ends the game.
kill -TERM $pid
xdotool mousemove 20 20
wait_shows "quit menu" 300 240 "230,230,255" 320 260 "60,70,130" 400 330 "255,255,255" 400 280 "60,70,130"
cp "$work/shot.png" "$work/quit-menu.png"
xdotool mousemove 400 280
wait_shows "the quit menu's yes lit" 320 260 "200,140,50"
xdotool click 1
# The end is waited for, up to a minute: a yes that went unheard fails the
# check, saying so, instead of holding it until the test is timed out.
for _ in $(seq 1 "$(tries 240)"); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.25
done
kill -0 $pid 2>/dev/null && screen_fail "the game did not end on the quit menu's yes"
wait $pid
status=$?
[ $status -eq 32 ] || screen_fail "exit status $status, expected 32"
echo "seen: closed with status 32"
