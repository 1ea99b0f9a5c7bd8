// Chapter 1, "The Letter": pages 100 to 199. Narration and dialogue in
// the one message window, and the player's name typed into a field.
//
// How a page is written:
//   ISkipSet 0x20000 * @18, 1     the unread stop given again (a skip key
//                                 clears it as it starts skip)
//   IPageStart n                  n from this chapter's range
//   CShow 28, 1 or 0              the face shown for a speaker, hidden
//                                 for narration
//   {30 \Face(c, n)\e\Face(c, n)...}
//                                 \Face( before \e: character c's face n
//                                 and name plate, or {30 \Face(0, 0)\e...}
//                                 for narration without either; given
//                                 again after \e for the backlog, whose
//                                 replayed \e erases the plate too
//   \Voice(0, c, n, 100)          character c's voice line n
//                                 (Sound/cc_nnnnn) on voice channel 0
//   IPageEnd 30
// Lines do not wrap: with a face a line holds 52 columns, without one
// 61. Each \n below breaks a line by hand before it runs past the edge.
:chapter1
@400 = 1
LoadPic 2, "office"
CShow 1, 1
CShow 28, 0
Wait 1
RedrawWait
ISkipSet 0x20000 * @18, 1
IPageStart 100
{30 \Face(0, 0)\eRain had fallen on Lantern Street since noon. In the office\nabove the bakery the lamps were lit early, and the kettle on\nthe stove had long gone cold.}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 101
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)\Voice(0, 1, 1, 100)"You must be the new partner. I'm Mara. I keep the\nbooks, the keys and the inspector's temper.\nAnd your name is...?"}
IPageEnd 30

// The name: typed into field 0 (object 670 over the window), which opens
// empty, so the letters typed are the whole name; Return ends, and Return
// alone takes "Sam". It goes into @300 as text, which a message block
// types with \$ 300; (a space right after it needs its backslash). The
// field takes at most 12 bytes, so every line that types the name leaves
// 12 columns for it.
Call "name_entry"
// The in-game menu from here on: a right click opens it.
CMake 690, 11, 0, 0, 1, 1, 0, 0, 0, 0
CExtAnime 690, "_system", "ingame_watch"

ISkipSet 0x20000 * @18, 1
IPageStart 102
CShow 28, 1
{30 \Face(1, 1)\e\Face(1, 1)"\$ 300;? A good name. Welcome, \$ 300;.\nThe inspector will want to see you at once."}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 103
CShow 28, 0
{30 \Face(0, 0)\eInspector Hale stood by the window with a letter in his hand.\nHe did not turn round when \$ 300;\ came in.}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 104
CShow 28, 1
{30 \Face(2, 0)\e\Face(2, 0)"This came in the night post. No stamp, no name.\nOnly a drawing of the street, and three places\nmarked on it in red ink."}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 105
{30 \Face(2, 1)\e\Face(2, 1)"Take the map, \$ 300;.\nWe start at first light."}
IPageEnd 30
ExtJump "chapter2.qbs", "chapter2"

:name_entry
CShow 28, 0
{30 \Face(0, 0)\eType your name and press Return (Return alone: Sam).}
SMake 670, 480, 48, 0
CMake 670, 670, 0, 0, 480, 48, 160, 520, 0, 36
CCKey 670, 0xFF00FF00
CShow 670, 1
SMake 671, 2, 24, 0
SFillR 671, 0, 0, 2, 24, 0xFFFFFFFF
CMake 671, 671, 0, 0, 2, 24, 160, 520, 0, 37
CShow 671, 1
IMMCtrl -1, 128, 0, 670, 12, 12, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0
IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 3, 2, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 0, 2, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 1, 1, 0, 7, 2, -1
IMMCtrl -1, 129, 0, 2, 1, 0, 7, 2, -1
IMMCtrl -1, 129, 0, 4, 2, -1, -1, 0, -1
IMMCtrl -1, 17, 1
IMMCtrl -1, 49, 1
IMMCtrl -1, 145, 0
:name_typing
IMMCtrl 750, 146, 0x10, 751, 752
CPos 671, 160 + @751, 520 + @752
If @750, "name_typed"
Wait 1
Jump "name_typing"
:name_typed
IMMCtrl -1, 147
IMMCtrl -1, 148, 300, 0
// A name left empty becomes the one offered.
If @300 == 0, "name_default"
Jump "name_done"
:name_default
RegSetStr 300, 5, "Sam"
:name_done
CErase 670
CErase 671
SErase 670
SErase 671
{30 \e}
RedrawAll
Wait 1
Return
