# The small game of the name-entry screen checks, sourced after
# screen_lib.sh: name_entry_game QBSC writes it to WORK/made (compiled by
# qbsc) and sets game.
#
# A dark background, the field in object 30 at (100, 200): 480 x 48 pixels,
# 80 bytes, 40 columns a line, 24 pixels a full-width character and a line.
# One edit step a tick until Return, then the name copied out and a green
# square shown. A red mark 2 x 8 pixels below the field, at (100 + the
# caret's x, 256), follows the caret. Text colours (set through a message
# window): 1 white, 2 yellow, 3 cyan, 4 blue, 5 magenta. The committed text
# (style 7) is white; of a composition, unconverted input (style 3) is
# yellow, converted text before the selected clause (0) cyan, the selected
# clause (1) white on blue, converted text after it (4) magenta.
name_entry_game() {
  local qbsc=$1
  game="$screen_work/made"
  mkdir -p "$game/ScrBin"
  cat >"$screen_work/_system.qbs" <<'QBS'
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
{40 \FontCol(2, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00)\e}
{40 \FontCol(3, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF)\e}
{40 \FontCol(4, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF)\e}
{40 \FontCol(5, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF00FF)\e}
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF203040
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
SMake 10, 480, 48, 0
CMake 30, 10, 0, 0, 480, 48, 100, 200, 0, 30
CCKey 30, 0xFF00FF00
CShow 30, 1
IMMCtrl -1, 128, 0, 30, 80, 40, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0
IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 3, 2, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 0, 3, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 1, 1, -1, -1, 0, 4
IMMCtrl -1, 129, 0, 4, 5, -1, -1, 0, -1
IMMCtrl -1, 17, 1
IMMCtrl -1, 49, 1
SMake 13, 2, 8, 0
SFillR 13, 0, 0, 2, 8, 0xFFFF0000
CMake 31, 13, 0, 0, 2, 8, 100, 256, 0, 31
CShow 31, 1
IMMCtrl -1, 145, 0
:edit
IMMCtrl 200, 146, 0x10, 201, 202
CPos 31, 100 + @201, 256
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
QBS
  "$qbsc" -o "$game/ScrBin/_system.qbx" "$screen_work/_system.qbs" || {
    echo "FAILED: qbsc did not compile the game"
    exit 1
  }
}
