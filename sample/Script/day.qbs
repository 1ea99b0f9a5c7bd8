// One day of the simulation after the story: the calendar, the day's
// events rolled by the daily step, and the town map on which the player
// picks where to go; the place's event is told in one line.
// It writes with the game's font index 18 and keeps to registers 600 to
// 699, objects 400 to 599 and surfaces 400 to 499, besides the map
// screen's own objects 502, 503, 515, 516, 520 to 529 and surfaces 500 to
// 503, 510 and 511.
// @610 the step reached (the tests read it): 1 the day set up, 2 the map
// fading in, 3 the map shown, 4 the icons up and a place awaited, 5 the
// event told, 6 the day over. @620 the id of the event told.
:run
@610 = 0
@620 = 0
// The map's fade and the icons' rise run, not skipped (global value 25).
@622 = 1
IGblValSet 25, 622, 1

// The calendar opens on 2005-03-15; the story's next day is the 16th.
// Today's year, month, day, weekday, its name and the six-day name go
// into @630 to @636.
EvtCtrl 0
EvtCtrl 64, -1, 0, 0, 1, 0
EvtCtrl 66, 630, 0xC0F
RegPrintf 640, 20, "%d”N%dŒ%d“úi%sj%s", @630, @631, @632, 634, 635

// Category icons: record 0 stands for none, since the first record gets no
// icon. Frame set 0 is the icon, set 1 the icon under the cursor: one cell
// each, the list jumping back to it.
EvtCtrl 1, 0, "none"
EvtCtrl 1, 1, "‰ï˜b"
EvtCtrl 2, 1, 0, 0, 30, -1, 1
EvtCtrl 2, 1, 1, 1, 30, -1, 1
EvtCtrl 1, 2, "”ƒ‚¢•¨"
EvtCtrl 2, 2, 0, 2, 30, -1, 1
EvtCtrl 2, 2, 1, 3, 30, -1, 1
EvtCtrl 1, 3, "Uô"
EvtCtrl 2, 3, 0, 4, 30, -1, 1
EvtCtrl 2, 3, 1, 5, 30, -1, 1
EvtCtrl 1, 4, "“Á•Ê"
EvtCtrl 2, 4, 0, 6, 30, -1, 1
EvtCtrl 2, 4, 1, 7, 30, -1, 1

// Places: the icon's foot x, y and depth, where the marker goes, a word
// not used, and the region in the mask picture: red / 40 is the id.
EvtCtrl 3, 1, "ŠwZ", 180, 230, 10, 180, 130, 0, 40, 1, 0, -1, 0, -1
EvtCtrl 3, 2, "Œö‰€", 600, 210, 10, 600, 110, 0, 40, 2, 0, -1, 0, -1
EvtCtrl 3, 3, "¤“XŠX", 190, 430, 10, 190, 330, 0, 40, 3, 0, -1, 0, -1
EvtCtrl 3, 4, "ŠC•Ó", 610, 420, 10, 610, 320, 0, 40, 4, 0, -1, 0, -1

// Events, all for row 2 (the map's): name, id, enable register, row,
// priority, place, category, category limit, days, user value, chance,
// icon cap, three weights. Each place has an event that always comes and
// one that comes by chance and, by its priority, goes first. Record 0
// stands for none: row slots hold 0 when free.
EvtCtrl 4, "none", 0
EvtCtrl 4, "}‘º", 11, 611, 2, 1, 1, 3, -1, 1, 0, 100, 10, 1, 1, 1
EvtCtrl 4, "•”Šˆ‚ÌŒ©Šw", 12, 611, 2, 5, 1, 1, -1, 1, 0, 40, 10, 1, 1, 1
EvtCtrl 4, "U•à", 21, 611, 2, 1, 2, 3, -1, 1, 0, 100, 10, 1, 1, 1
EvtCtrl 4, "”’‚¢”L", 22, 611, 2, 5, 2, 4, -1, 1, 0, 50, 10, 1, 1, 1
EvtCtrl 4, "”ƒ‚¢•¨", 31, 611, 2, 1, 3, 2, -1, 1, 0, 100, 10, 1, 1, 1
EvtCtrl 4, "•Ÿˆø‚«", 32, 611, 2, 5, 3, 4, -1, 1, 0, 30, 10, 1, 1, 1
EvtCtrl 4, "ŠC", 41, 611, 2, 1, 4, 3, -1, 1, 0, 100, 10, 1, 1, 1
EvtCtrl 4, "”üç", 42, 611, 2, 5, 4, 1, -1, 1, 0, 60, 10, 1, 1, 1

// The day's step from a fixed seed, on empty rows; then the rows sorted.
@611 = 1
EvtCtrl 16, -1
@612 = 20050316
EvtCtrl 48, 612, 1
EvtCtrl 49

// The map, its regions, the icon sheet with its cells and the icons' mask.
LoadPic 502, "daymap"
LoadPic 503, "daymask"
LoadPic 500, "dayicon"
CellTSet 500, "cells"
LoadPic 501, "dayiconm"
EvtCtrl 240
// The marker that follows the cursor to the place pointed at (objects 515
// and 516, pictures mppos001 to mppos004 by place id): an arrow pointing
// down at the place's square, its ground keyed out.
CCKey 515, 0xFF00FF00
CCKey 516, 0xFF00FF00
// The screen's objects come at priority 0: the room must stay beneath.
CPosM 502, 8, 0, 0, 0, 500
CPosM 516, 8, 0, 0, 0, 519
CPosM 515, 8, 0, 0, 0, 520
@621 = 520
:icon_priority
CPosM @621, 8, 0, 0, 0, 510
@621 = @621 + 1
If @621 < 530, "icon_priority"

// Text objects typed at twice their size and halved (effect 17): the date
// on the map's top band, the names on the places' plates, and the line at
// the foot, on a framed panel.
@660 = 400
@661 = 400
@662 = 40
@663 = 20
@664 = 14
Call "text_object"
@660 = 402
@661 = 120
@662 = 32
@663 = 120
@664 = 252
Call "text_object"
@660 = 403
@663 = 540
@664 = 232
Call "text_object"
@660 = 404
@663 = 130
@664 = 452
Call "text_object"
@660 = 405
@663 = 550
@664 = 442
Call "text_object"
@660 = 407
@661 = 720
@662 = 40
@663 = 40
@664 = 524
Call "text_object"
SMake 406, 760, 70, 0
SFillR 406, 0, 0, 760, 70, 0xFFE6E6FF
SFillR 406, 3, 3, 754, 64, 0xFF141E3C
CMake 406, 406, 0, 0, 760, 70, 20, 510, 0, 528
{400 \FontCol(40, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 40 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 0 8;\$ 640;}
{402 \md 40 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 36 4;ŠwZ}
{403 \md 40 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 36 4;Œö‰€}
{404 \md 40 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 24 4;¤“XŠX}
{405 \md 40 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 36 4;ŠC•Ó}
{407 \md 40 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 0 8;‚Ç‚±‚Öo‚©‚¯‚æ‚¤H}
@610 = 1

// The map fades in over the room (state 256, then 257 stays), a step per
// frame shown.
@613 = 0x1000000
@610 = 2
:fade_in
EvtCtrl 241, 613, 0, 0, 0, -1
Wait 1
RedrawWait
If (@613 >> 16) == 256, "fade_in"
@621 = 400
:show_texts
CShow @621, 1
@621 = @621 + 1
If @621 < 408, "show_texts"
@610 = 3

// The icons rise out of the ground one after another (state 512); then
// (513) the markers follow the cursor. The screen hides the icons at each
// tick: they are shown after it.
@613 = 0x2000000
:rise
EvtCtrl 241, 613, 0, 0, 0, -1
Call "show_icons"
Wait 1
RedrawWait
If (@613 >> 16) == 512, "rise"
@610 = 4

// The player points at a place, by its icon or anywhere in its region, and
// clicks: control 256 reports the click's kind, event, sprite, x and y in
// @615 to @619.
@614 = 256
:choose
EvtCtrl 241, 613, 0, 0, 0, -1
Call "show_icons"
EvtCtrl 242, 614, 615, 616, 617, 618, 619
If @616 > 0, "chosen"
Wait 1
Jump "choose"

// The other icons sink (514) and only the chosen one stays (515).
:chosen
@621 = @617
@613 = 0x2020000
:sink
Wait 1
RedrawWait
EvtCtrl 241, 613, 0, 0, 0, @621
Call "show_icons"
If (@613 >> 16) == 514, "sink"

// The chosen event's id from its index, and its line.
@620 = -1
@623 = @616
EvtCtrl 39, 620, 623
If @620 == 11, "ev11"
If @620 == 12, "ev12"
If @620 == 21, "ev21"
If @620 == 22, "ev22"
If @620 == 31, "ev31"
If @620 == 32, "ev32"
If @620 == 41, "ev41"
If @620 == 42, "ev42"
Jump "told"
:ev11
{407 \e\TextWait(40)\v 0 8;ŠwZ‚Ì}‘º‚ÅAÃ‚©‚É–{‚ğ“Ç‚ñ‚¾B}
Jump "told"
:ev12
{407 \e\TextWait(40)\v 0 8;”üç‚Æˆê‚ÉA•”Šˆ‚Ì—ûK‚ğŒ©Šw‚µ‚½B}
Jump "told"
:ev21
{407 \e\TextWait(40)\v 0 8;Œö‰€‚Ì÷•À–Ø‚ğA‚ä‚Á‚­‚èU•à‚µ‚½B}
Jump "told"
:ev22
{407 \e\TextWait(40)\v 0 8;Œö‰€‚Ìƒxƒ“ƒ`‚ÅA”’‚¢”L‚ª’‹Q‚ğ‚µ‚Ä‚¢‚½B}
Jump "told"
:ev31
{407 \e\TextWait(40)\v 0 8;¤“XŠX‚ÅA—[”Ñ‚Ì”ƒ‚¢•¨‚ğ‚µ‚½B}
Jump "told"
:ev32
{407 \e\TextWait(40)\v 0 8;¤“XŠX‚Ì•Ÿˆø‚«‚ÅA¬‚³‚È‰Ô‘©‚ª“–‚½‚Á‚½B}
Jump "told"
:ev41
{407 \e\TextWait(40)\v 0 8;ŠC•Ó‚ÅA”g‚Ì‰¹‚ğ•·‚«‚È‚ª‚ç‹ó‚ğ’­‚ß‚½B}
Jump "told"
:ev42
{407 \e\TextWait(40)\v 0 8;ŠC•Ó‚Å”üç‚Æ‰ï‚¢Aˆê‚É—[“ú‚ğŒ©‚½B}

// The line stays until a click or Return.
:told
@610 = 5
// A click that hurried the text is not the one that ends the day.
Wait 1
:told_wait
EvtCtrl 241, 613, 0, 0, 0, @621
Call "show_icons"
KeyJump 0x10, 0, "day_end"
Wait 1
Jump "told_wait"

// The day ends: its objects and surfaces freed, the rows emptied and the
// calendar closed; the room shows again.
:day_end
@621 = 400
:erase_texts
CErase @621
SErase @621
@621 = @621 + 1
If @621 < 408, "erase_texts"
CErase 502
CErase 503
CErase 515
CErase 516
@621 = 520
:erase_icons
CErase @621
@621 = @621 + 1
If @621 < 530, "erase_icons"
SErase 500
SErase 501
SErase 502
SErase 503
SErase 510
SErase 511
EvtCtrl 16, -1
EvtCtrl 31
// Freed objects leave their pixels behind: the room is drawn again whole.
RedrawAll
@610 = 6
Return

// A text object @660 on surface @660, @661 x @662 screen pixels at
// (@663, @664), over the map.
:text_object
SMake @660, @661 * 2, @662 * 2, 0
CMake @660, @660, 0, 0, @661 * 2, @662 * 2, @663, @664, 0, 530
CCKey @660, 0xFF00FF00
CExtDraw @660, 17
TSet @660, 18, 0, 0, 0, 40, 0, 0
Return

:show_icons
@624 = 520
:show_icon
CShow @624, 1
@624 = @624 + 1
If @624 < 530, "show_icon"
Return

// The icon sheet's cells: 56 x 56, the origin at the middle of the foot.
:cells
CellI 0, 0, 56, 56, 28, 56
CellI 56, 0, 56, 56, 28, 56
CellI 112, 0, 56, 56, 28, 56
CellI 168, 0, 56, 56, 28, 56
CellI 224, 0, 56, 56, 28, 56
CellI 280, 0, 56, 56, 28, 56
CellI 336, 0, 56, 56, 28, 56
CellI 392, 0, 56, 56, 28, 56
CellI 0, 0, 0, 0, 0, 0
