// Chapter 2, "Lantern Street": pages 200 to 299. The town map, a choice
// the player can save on, then back to the title.
:chapter2
@400 = 2
LoadPic 2, "street"
CShow 1, 1
CShow 28, 0
Wait 1
RedrawWait
ISkipSet 0x20000 * @18, 1
IPageStart 200
{30 \Face(0, 0)\eMorning came grey and wet. Mara unfolded the drawing on the\ncounter of the bakery, and the three red marks stood out\nlike drops of blood.}
IPageEnd 30

// The map: three places, lit under the mouse; a click, or the arrows and
// Return, chooses. It waits for the player on page 201, and a right click
// opens the in-game menu over it, so a save here comes back to the map.
// A Menu that waits is not held by the in-game menu (its hold, 0x800000
// in the cursor-hide word, holds page waits, not a Menu), and would take
// the clicks meant for the menu and its save slots. So the map polls its
// Menu (flag 0x8000: -2 while nothing is chosen) once a tick, and not at
// all while the third byte of the cursor-hide word is set (the in-game
// menu or a popup menu is open).
LoadPic 2, "map"
CShow 1, 1
Wait 1
RedrawWait
ISkipSet 0x20000 * @18, 1
IPageStart 201
{30 \Face(0, 0)\e}
// The lit looks, also the hit picture: a gold field per place.
SMake 100, 200, 240, 0
SFillR 100, 0, 0, 200, 240, 0xFFFFC040
CMake 101, 100, 0, 0, 200, 80, 180, 40, 0, 101
CMake 102, 100, 0, 80, 200, 80, 180, 250, 0, 101
CMake 103, 100, 0, 160, 200, 80, 500, 150, 0, 101
CAlpha 101, 120
CAlpha 102, 120
CAlpha 103, 120
// The places' names, typed once on a text object of their own over the
// map. Two objects of the same priority are drawn in the order of their
// numbers, the higher on top: 104 lies over the lit looks 101 to 103,
// all four at priority 101. Their dark grey is colour 3: a colour number
// is the game's, not the window's, so setting colour 1 here would turn
// the message window's text dark too.
SMake 104, 1600, 800, 0
CMake 104, 104, 0, 0, 1600, 800, 0, 0, 0, 101
CCKey 104, 0xFF00FF00
CExtDraw 104, 17
CShow 104, 1
TSet 104, 18, 0, 0, 0, 1, 0, 0
{104 \FontCol(3, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020)\md 3 18 24 36 24 36;\e\w\v 244 68;Bakery\v 238 278;Harbour\v 558 178;Library}
// The thumbnail again, now that the map shows its places, so a save made
// here shows them; not once the in-game menu is up, which would be in
// the picture. Then the page's words.
Wait 1
RedrawWait
CurHideGet 2048
If @2048 & 0xFF0000, "map_words"
ScrSnap 16, 1001
:map_words
{30 \Face(0, 0)\eWhere do we look first? Choose a place on the map.\nA right click opens the menu: you can save here.}
MenuInit
SetMenu 0, 101, 1
SetMenu 1, 102, 1
SetMenu 2, 103, 1
MenuCSet 104
// Skip and auto stop here when @22 says so (a skip key clears the stop).
ISkipSet 0x200000 * @22, 1
ISelect 0, 0
// A backlog replay of this page runs no time and its loop would never
// end: asked whether it is a replay (IHistChk), the page goes past it.
IHistChk 2049
If @2049, "map_page_end"
:map_wait
CurHideGet 2048
If @2048 & 0xFF0000, "map_rest"
Menu 3, 401, 0x8003, 100
If @401 >= 0, "map_chosen"
:map_rest
Wait 1
Jump "map_wait"
:map_chosen
Wait 1
CErase 101
CErase 102
CErase 103
CErase 104
SErase 100
SErase 104
:map_page_end
IPageEnd 30, 0
LoadPic 2, "street"
CShow 1, 1
If @401 == 1, "harbour"
If @401 == 2, "library"
ISkipSet 0x20000 * @18, 1
IPageStart 202
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)"The baker saw a man in a grey coat at midnight,\nwith a lantern but no umbrella. Odd, in this rain."}
IPageEnd 30
Jump "ending"
:harbour
ISkipSet 0x20000 * @18, 1
IPageStart 203
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)"A boat came in without lights last night. The\nharbour master wrote it down, then crossed it out."}
IPageEnd 30
Jump "ending"
:library
ISkipSet 0x20000 * @18, 1
IPageStart 204
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)"Someone borrowed the old street plans yesterday\nand signed with a drawing of a lantern."}
IPageEnd 30
:ending
ISkipSet 0x20000 * @18, 1
IPageStart 210
{30 \Face(2, 0)\e\Face(2, 0)"Good work, \$ 300;. Whoever wrote that\nletter wants us to follow. Tomorrow, we do."}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 211
CShow 28, 0
{30 \Face(0, 0)\eTo be continued. (Copy this game, rename it and write the\nrest: the guide's starter section says how.)}
IPageEnd 30
ExtJump "_system.qbs", "title"
