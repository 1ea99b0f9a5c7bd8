// The sample game: a title that fades in, then one scene in a room.
// A game shell to copy, screen by screen:
//   the quit menu for the close box    this file, after :start (popup menu 1)
//   the title menu                     this file, :titlemenu and :title (popup menu 2)
//   the message window's button row    this file, :buttonrow and its thread :mwbt
//   the backlog                        this file, :blopen to :blclose
//   what a load must make again        this file, :reload (ILoadCall's label)
//   the save and load screen           saveload.qbs, :save and :load
//   the settings screen                config.qbs, :run (and :apply at start)
//   the day's town map                 day.qbs, :run
// Registers: @50 the step reached (the tests read it), @51 the fade level,
// @52 the title's tile size, @53 the room's blur, @54 the answer chosen
// (0 or 1), @55 the title menu's last request, @56 what ended the name
// entry, @57 the frames the tiles are held, @62 to @66 the name field's
// caret; the player's name is text from @300 on; @900 to @949 the message
// window's button row and the backlog.
// The title menu leads to the load screen (saveload.qbs) and the
// configuration screen (config.qbs); the day is day.qbs.
:start
// The global save first, before any ILoad: from here on the pages read,
// the choices taken and the settings are kept from one run to the next.
ILoadGbl
// The window's caption names the game.
RegSetStr 200, 16, "空の見える部屋"
SetAppInfo 0, 200
// Fonts: slot 0 is IPA Gothic; index 18 the text (24), 6 the ruby (12),
// 7 the name on the plate (20, bold).
FontCtrl 0, 273, 0, 1
FontCtrl 0, 274, 0, "IPAゴシック"
FontCtrl 0, 289, 0, 24, 12, 400
FontCtrl 0, 289, 1, 12, 6, 400
FontCtrl 0, 289, 2, 20, 10, 700
FontCtrl 0, 305, 18, 0, 0
FontCtrl 0, 305, 6, 0, 1
FontCtrl 0, 305, 7, 0, 2
FontCtrl 0, 0
// Skip stops at every page not read yet: setting 4 of CfgCtrl 0xFF00, 18,
// kept in @18, which the settings below pass on. A skip key (E, Ctrl)
// clears that stop as it starts skip, so each page gives it again just
// before it begins.
@18 = 1
// The player's settings (text speed, volumes, full screen) into effect.
ExtCall "config", "apply"
// The page-wait mark (kind 0, animation 1): the cursor sheet's triangle,
// bobbing by four pixels every 20 ticks.
CurCtrl 0, 259, 1, 0, 32, 0, 32, 32, 16, 0, 20, 0
CurCtrl 0, 259, 1, 1, 32, 0, 32, 32, 16, -4, 20, -2
CurCtrl 0, 515, 1, 1
// Her voice: character 1 speaks on PCM channel 8 while global flag 350 is
// on; the text waits for no voice.
SEKWaitSet 0, 0, 8, -1, -1, -1
VoiceChrSet 1, 350, 0, -1, -1, -1, -1, "", "", "", "", "", "", "", ""
IGblFlgSet 350, 1
// The pages' script is registered, so the pages enter the history.
IFileSet 0, "_system.qbs"
// Saves: a page's snapshot names its pictures by these registrations, so
// they come in this order on every start, after the script.
IFileSet 1, "room.png"
IFileSet 2, "chara.png"
IFileSet 3, "ch01001.png"
IFileSet 4, "msgwin.png"
IFileSet 5, "plate.png"
IFileSet 6, "face01.fbx"
IFileSet 7, "bgm01.ogg"
IPageInit
// A snapshot holds the room (surface 2, object 0), the girl (3, 10), the
// message window (4, 20), its plate (5, 21) and her face (19, 28), and the
// music; the menus' pictures (12, 13) outlive a load. A page's thumbnail
// is the screen as last drawn (page 1001). What else the room needs is
// made again at "reload".
ISurfSet 2
ISurfSet 3
ISurfSet 4
ISurfSet 5
ISurfSet 19
IChrSet 0
IChrSet 10
IChrSet 20
IChrSet 21
IChrSet 28
ISSurfSet 12
ISSurfSet 13
ScrSnap 0, 1001
@50 = 1

// The quit menu (popup menu 1), which the close box opens at any time: a
// ring for yes, which ends the game, and a cross for no. Objects 810 to
// 812, in front of everything; surfaces 12 (frame) and 13 (item sheet).
// Flags 0x86500000: handled (bit 31), modal (25: the scripts wait while it
// asks), no hover for the menus above it (26: the title menu, popup menu
// 2, takes no click meanwhile), and the decide, cancel and move sounds.
// Two items, the default the first; a cancel closes it (0x100); yes exits
// (0x1FF), no closes (0x100). To copy: keep the block words, draw your own
// frame and items in the two pictures.
LoadPic 12, "menu"
LoadPic 13, "menuitem"
ExCmdCtrl -1, 1, 1, 0, 0x86500000, 2, 0, 0, 0x100, 0, 0x1FF, 0, 0x100
ExCmdCtrl -1, 1, 1, 1, 12, -1, 810, 0, 0, 200, 120, 0, 0, 300, 240, 0, 900
ExCmdCtrl -1, 1, 1, 2, 13, -1, 811, 0, 80, 160, 40, -20, -20, 0, 0, 0, 901
ExCmdCtrl -1, 1, 1, 3, 13, -1, 0, 160, 80, 160, 40, -20, -20
ExCmdCtrl -1, 1, 1, 4, 13, -1, 812, 0, 120, 160, 40, -20, -70, 0, 0, 0, 902
ExCmdCtrl -1, 1, 1, 5, 13, -1, 0, 160, 120, 160, 40, -20, -70

// Start-up runs a burst of ticks before the first frame is shown, and again
// when the window gets the focus: what the player must see is timed by
// frames shown, not by ticks.
Wait 1
RedrawWait
ExtCall "movie", "opening"
// Pages keep what was drawn: the fade needs black beneath it.
SMake 9, 800, 600, 0
SFillR 9, 0, 0, 800, 600, 0xFF000000
CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
LoadPic 1, "title"
CMake 1, 1, 0, 0, 800, 600, 0, 0, 0, 5
CAlpha 1, 0
CShow 1, 1

// The message window's text object ("windowtext", made again by a load).
Call "windowtext"

// Two seconds of fade, a step per frame shown.
@51 = 0
:fade
@51 = @51 + 2
CAlpha 1, @51
Wait 1
RedrawWait
Loop 127 "fade"
CAlphaM 1, 256, 0
SMake 18, 1440, 480, 0
CMake 29, 18, 0, 0, 1440, 480, 40, 375, 0, 30
CCKey 29, 0xFF00FF00
CExtDraw 29, 17
CShow 29, 1
TSet 29, 18, 0, 0, 0, 1, 0, 0
{29 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 1 18 24 36 24 36;\ColF(0x200, -1)\e}
// The title menu (popup menu 2, frame 300, 375 on surface 17): start, load
// and configuration close it, each with its own mark in the request's top
// bits; quit opens the quit menu over it. Objects 800 to 804.
LoadPic 17, "menu4"
ExCmdCtrl -1, 1, 2, 1, 17, -1, 800, 0, 0, 200, 220, 0, 0, 300, 375, 0, 26
ExCmdCtrl -1, 1, 2, 2, 13, -1, 801, 0, 0, 160, 40, -20, -20, 0, 0, 0, 27
ExCmdCtrl -1, 1, 2, 3, 13, -1, 0, 160, 0, 160, 40, -20, -20
ExCmdCtrl -1, 1, 2, 4, 13, -1, 802, 0, 0, 160, 40, -20, -70, 0, 0, 0, 27
ExCmdCtrl -1, 1, 2, 5, 13, -1, 0, 160, 0, 160, 40, -20, -70
ExCmdCtrl -1, 1, 2, 6, 13, -1, 803, 0, 0, 160, 40, -20, -120, 0, 0, 0, 27
ExCmdCtrl -1, 1, 2, 7, 13, -1, 0, 160, 0, 160, 40, -20, -120
ExCmdCtrl -1, 1, 2, 8, 13, -1, 804, 0, 40, 160, 40, -20, -170, 0, 0, 0, 28
ExCmdCtrl -1, 1, 2, 9, 13, -1, 0, 160, 40, 160, 40, -20, -170
:titlemenu
// A text object of its own (29, surface 18) types the items' labels at
// once in front of them.
{29 \e\w\v 300 30;はじめから\v 300 80;つづきから\v 336 130;設定\v 324 180;おわる}
Wait 1
RedrawWait
// Word 31 (the last request) starts clear each time the menu opens.
ExCmdCtrl -1, 1, 2, 0, 0x82500000, 4, 0, 0, 0, 0, 0x10200, 0, 0x30200, 0, 0x40200, 0, 0x20101
ExCmdCtrl -1, 19, -1, 16, 0x201
@50 = 2
// The menu holds the script while it is open; the item chosen leaves its
// request in word 31.
:title
Wait 1
ExCmdCtrl 55, 2, 2, 0, 31
If @55 == 0x10200, "dissolve"
If @55 == 0x30200, "titleload"
If @55 == 0x40200, "titleconfig"
Jump "title"
// Load and configuration have screens of their own over the title; the
// menu comes back when they close.
:titleload
{29 \e}
ExtCall "saveload", "load"
Jump "titlemenu"
:titleconfig
{29 \e}
ExtCall "config", "run"
Jump "titlemenu"
// Then it breaks up into tiles that grow to 40 pixels, each the colour at
// its centre (a one-pixel window of its own picture, every cell drawn).
:dissolve
{29 \e}
CErase 29
CExtDraw 1, 20
CExtPrm 1, 0, 1
CExtPrm 1, 5, 1
CExtPrm 1, 9, 1
CExtPrm 1, 10, 1
CExtPrm 1, 11, 1
CExtPrm 1, 12, 1
@52 = 4
:tiles
CExtPrm 1, 3, @52
CExtPrm 1, 4, @52
Wait 1
RedrawWait
@52 = @52 + 2
Loop 19 "tiles"
// Held for 45 frames shown, however many ticks a slow machine runs.
@57 = 0
:hold
Wait 1
RedrawWait
@57 = @57 + 1
If @57 < 45, "hold"

// The player's name, typed into a field (object 32, surface 15) framed by
// object 33 (surface 16) on black, until Return; the unconverted input in
// gold. The field takes 16 bytes: 8 full-width characters. An empty name
// is "ハル". A white caret (object 34, surface 25) stands where the next
// letter goes, from the field's caret registers @62 and @63; it blinks,
// shown 30 ticks and hidden 30 (@64), and shows at once when it moves.
CErase 1
SMake 16, 500, 60, 0
SFillR 16, 0, 0, 500, 60, 0xFFE6E6FF
SFillR 16, 2, 2, 496, 56, 0xFF1E285A
CMake 33, 16, 0, 0, 500, 60, 150, 340, 0, 35
CShow 33, 1
SMake 15, 480, 48, 0
CMake 32, 15, 0, 0, 480, 48, 160, 346, 0, 36
CCKey 32, 0xFF00FF00
CShow 32, 1
{30 \e\TextWait(0)\v 264 14;あなたの名前は？\v 156 50;全角8文字まで、Return で決まります}
IMMCtrl -1, 128, 0, 32, 16, 20, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0
// It starts empty, whatever the field held before.
IMMCtrl -1, 144, 0, ""
IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 3, 2, -1, -1, 0, -1
// While the input method converts: the clause being converted (parts 1
// and 2) white with a gold edge, the converted text around it (0 and 4)
// gold like the input.
IMMCtrl -1, 129, 0, 0, 2, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 1, 1, 0, 7, 2, -1
IMMCtrl -1, 129, 0, 2, 1, 0, 7, 2, -1
IMMCtrl -1, 129, 0, 4, 2, -1, -1, 0, -1
IMMCtrl -1, 17, 1
IMMCtrl -1, 49, 1
IMMCtrl -1, 145, 0
SMake 25, 2, 24, 0
SFillR 25, 0, 0, 2, 24, 0xFFFFFFFF
CMake 34, 25, 0, 0, 2, 24, 160, 346, 0, 37
@62 = 0
@63 = 0
@64 = 0
@50 = 7
:naming
@65 = @62
@66 = @63
IMMCtrl 56, 146, 0x10, 62, 63
If @56 "named"
If @62 != @65 || @63 != @66, "caretmoved"
@64 = (@64 + 1) % 60
Jump "caretshown"
:caretmoved
@64 = 0
:caretshown
CPos 34, 160 + @62, 346 + @63
CShow 34, @64 < 30
Wait 1
Jump "naming"
:named
CErase 34
IMMCtrl -1, 147
IMMCtrl -1, 148, 300, 0
If @300 != 0, "keepname"
RegSetStr 300, 16, "ハル"
:keepname
{30 \e}
CErase 32
CErase 33
:room

// The room, the girl standing in it, the message window and its plate.
LoadPic 2, "room"
LoadPic 3, "chara"
LoadPic 4, "msgwin"
LoadPic 5, "plate"
CErase 1
CMake 0, 2, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
// It comes into focus: blurred both ways, easing off over the first ticks.
CExtDraw 0, 23
@53 = 2040
// Depth 100 with a focal length of 100: her motions move her without scaling.
CMake 10, 3, 0, 0, 240, 480, 280, 60, 100, 10
CDrawMode 10, 2, 2
CShow 10, 1
// Her poses and motions ("poses").
Call "poses"
CMake 20, 4, 0, 0, 760, 170, 20, 420, 0, 20
CDrawMode 20, 2, 2
CShow 20, 1
CMake 21, 5, 0, 0, 220, 44, 40, 392, 0, 25
CDrawMode 21, 2, 2
CShow 21, 1
// Her face at the window's right, beside the words; \Face( picks the cell.
LoadPic 19, "face01"
CMake 28, 19, 0, 0, 96, 96, 668, 440, 0, 24
CShow 28, 1

// The button row and the backlog screen ("buttonrow").
Call "buttonrow"
Jump "rowready"

// The message window's button row, right to left: backlog (button 0,
// object 850), load (1, 846), save (2, 847), skip (3, 848) and auto (4,
// 849), each with six cells of surface 20 from cell 6 b (off, normal and
// on, each also pointed at), over one hit map (object 851, surface 21).
// Object 852's thread looks after them every tick (@900 on).
:buttonrow
LoadPic 20, "mwbt"
CellTSet 20, "mwbtcells"
LoadPic 21, "mwbthit"
CMake 851, 21, 0, 0, 316, 24, 444, 558, 0, 0
CMake 850, 20, 120, 0, 60, 24, 700, 558, 0, 40
CMake 846, 20, 120, 24, 60, 24, 636, 558, 0, 40
CMake 847, 20, 120, 48, 60, 24, 572, 558, 0, 40
CMake 848, 20, 120, 72, 60, 24, 508, 558, 0, 40
CMake 849, 20, 120, 96, 60, 24, 444, 558, 0, 40
CShow 850, 1
CShow 846, 1
CShow 847, 1
CShow 848, 1
CShow 849, 1
CDrawMode 850, 2, 2
CDrawMode 846, 2, 2
CDrawMode 847, 2, 2
CDrawMode 848, 2, 2
CDrawMode 849, 2, 2
MWBTSet 0, 850, 0, 851
MWBTSet 1, 846, 6, 851
MWBTSet 2, 847, 12, 851
MWBTSet 3, 848, 18, 851
MWBTSet 4, 849, 24, 851
@90 = 0x1F
// The backlog screen over the room: the panel (object 855), its text object
// (853, surface 23, typed like the window's), the scroll thumb on its track
// (854), the close button (856) and the up and down arrows (857, 858).
LoadPic 22, "blpanel"
CMake 855, 22, 0, 0, 760, 330, 20, 60, 0, 50
SMake 23, 1440, 288, 0
CMake 853, 23, 0, 0, 1440, 288, 40, 100, 0, 60
CCKey 853, 0xFF00FF00
CExtDraw 853, 17
TSet 853, 18, 0, 0, 0, 1, 0, 0
{853 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\FontCol(2, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040)\md 1 18 24 36 24 36;\mdr 1 6 12 12 12 12;\FaceInit(1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 1, 18, -1, -1, -1, -1, -1, -100, -1, -1, -1, -1, 0, 0, 0, 0, 0, -1, 7, -1, -1, -1, -1, 0)\e}
LoadPic 24, "blparts"
CellTSet 24, "blcells"
CMake 854, 24, 0, 0, 20, 40, 750, 130, 0, 70
CMake 856, 24, 0, 330, 24, 24, 740, 66, 0, 70
CMake 857, 24, 0, 360, 24, 24, 748, 102, 0, 70
CMake 858, 24, 0, 390, 24, 24, 748, 334, 0, 70
HistoryCtrl 0, 930
HistoryCtrl 1, 930, 0, 0xB11, 854, -1, -1, 24, 0
HistoryCtrl 1, 930, 2, 0x131, 856, 24, 1
HistoryCtrl 1, 930, 4, 0x131, 857, 24, 6
HistoryCtrl 1, 930, 5, 0x131, 858, 24, 11
CMake 852, 20, 0, 0, 1, 1, 0, 0, 0, 0
@900 = 1
CAnime 852 "mwbt"
Return

// The button row's thread: each tick it shows skip and auto on while their
// modes run and lights the button pointed at; a click on it does the
// button's work. @908 is 1 in the tick the row took a click (see "page1end").
:mwbt
@908 = 0
If @900 == 0, "mwbtrest"
ISkipGet 906
@97 = 0
If (@906 & 0x400) == 0, "mwbtnoskip"
@97 = 0x08
:mwbtnoskip
If (@906 & 0x4000000) == 0, "mwbtnoauto"
@97 = @97 | 0x10
:mwbtnoauto
MWBTUpdate 5, 0, 0x1F, 0x1F, 0, 0
If @94, "mwbthover"
:mwbtrest
Wait 1
Jump "mwbt"
:mwbthover
KeyJump 0x10, 0, "mwbtclick"
Wait 1
Jump "mwbt"
:mwbtclick
@908 = 1
If @94 == 0x01, "blopen"
If @94 == 0x02, "mwload"
If @94 == 0x04, "mwsave"
If @94 == 0x08, "mwskip"
// Auto turns the page by itself once its text and voice are done, skip
// hurries through pages: each button turns its mode on, or off again. One
// runs at a time: a button that turns its mode on ends the other, as the
// keys do.
If (@906 & 0x4000000) != 0, "mwautooff"
ISkipSet 0x400, 2
ISkipSet 0x4000000, 1
Jump "mwbtdone"
:mwautooff
ISkipSet 0x4000000, 2
Jump "mwbtdone"
:mwskip
If (@906 & 0x400) != 0, "mwskipoff"
ISkipSet 0x4000000, 2
ISkipSet 0x400, 1
Jump "mwbtdone"
:mwskipoff
ISkipSet 0x400, 2
:mwbtdone
Wait 1
Jump "mwbt"
// Save and load have a screen of their own over the page, which waits on.
:mwsave
MsgKeySts 0x02, 2
Call "markhide"
ExtCall "saveload", "save"
Call "markshow"
MsgKeySts 0x02, 1
Wait 1
Jump "mwbt"
:mwload
MsgKeySts 0x02, 2
Call "markhide"
ExtCall "saveload", "load"
Call "markshow"
MsgKeySts 0x02, 1
Wait 1
Jump "mwbt"
// The page-wait mark (the second byte of the cursor-hide word) rests
// while a screen is over the page.
:markhide
CurHideGet 907
CurHideSet @907 | 0x100
Return
:markshow
CurHideGet 907
CurHideSet @907 & 0xFFFF00FF
Return
// The backlog starts at the newest page; the page keys rest meanwhile.
:blopen
@901 = @901 + 1
MsgKeySts 0x02, 2
Call "markhide"
IHistCntGet 180
@181 = @180 - 1
CShow 855, 1
CShow 853, 1
HistoryCtrl 15, 930
HistoryCtrl 16, 930
:blshow
@902 = @181
IHistGet @181, 903, 904
HistoryCtrl 128, 930, 0, 0
// A page replays into the window as it is: it is cleared first, or the
// page shown before would stay under the words.
{853 \e}
IMsgDisp @903, 853
Wait 1
:blloop
HistoryCtrl 64, 930
@905 = @930 & 0x10000
If @905, "blclose"
If @181 != @902, "blshow"
Wait 1
Jump "blloop"
:blclose
HistoryCtrl 32, 930
CShow 855, 0
CShow 853, 0
Call "markshow"
MsgKeySts 0x02, 1
Wait 1
Jump "mwbt"

// The cell tables.
:mwbtcells
CellI 0, 0, 60, 24, 0, 0
CellI 60, 0, 60, 24, 0, 0
CellI 120, 0, 60, 24, 0, 0
CellI 180, 0, 60, 24, 0, 0
CellI 240, 0, 60, 24, 0, 0
CellI 300, 0, 60, 24, 0, 0
CellI 0, 24, 60, 24, 0, 0
CellI 60, 24, 60, 24, 0, 0
CellI 120, 24, 60, 24, 0, 0
CellI 180, 24, 60, 24, 0, 0
CellI 240, 24, 60, 24, 0, 0
CellI 300, 24, 60, 24, 0, 0
CellI 0, 48, 60, 24, 0, 0
CellI 60, 48, 60, 24, 0, 0
CellI 120, 48, 60, 24, 0, 0
CellI 180, 48, 60, 24, 0, 0
CellI 240, 48, 60, 24, 0, 0
CellI 300, 48, 60, 24, 0, 0
CellI 0, 72, 60, 24, 0, 0
CellI 60, 72, 60, 24, 0, 0
CellI 120, 72, 60, 24, 0, 0
CellI 180, 72, 60, 24, 0, 0
CellI 240, 72, 60, 24, 0, 0
CellI 300, 72, 60, 24, 0, 0
CellI 0, 96, 60, 24, 0, 0
CellI 60, 96, 60, 24, 0, 0
CellI 120, 96, 60, 24, 0, 0
CellI 180, 96, 60, 24, 0, 0
CellI 240, 96, 60, 24, 0, 0
CellI 300, 96, 60, 24, 0, 0
CellI 0, 0, 0, 0, 0, 0
:blcells
CellI 750, 130, 20, 200, 0, 0
CellI 0, 330, 24, 24, 0, 0
CellI 30, 330, 24, 24, 0, 0
CellI 60, 330, 24, 24, 0, 0
CellI 90, 330, 24, 24, 0, 0
CellI 120, 330, 24, 24, 0, 0
CellI 0, 360, 24, 24, 0, 0
CellI 30, 360, 24, 24, 0, 0
CellI 60, 360, 24, 24, 0, 0
CellI 90, 360, 24, 24, 0, 0
CellI 120, 360, 24, 24, 0, 0
CellI 0, 390, 24, 24, 0, 0
CellI 30, 390, 24, 24, 0, 0
CellI 60, 390, 24, 24, 0, 0
CellI 90, 390, 24, 24, 0, 0
CellI 120, 390, 24, 24, 0, 0
CellI 0, 0, 0, 0, 0, 0

// Text objects: keyed surfaces of twice the size the windows type into,
// halved when drawn so the text comes out smooth. The page-wait mark
// stands 4 pixels right of where the text stops (the rule IPageEnd reads).
// Her face goes on object 28 from the sheet in surface 19, 96 pixels a cell
// and two to a row; with it the text keeps its place, colour and font.
:windowtext
SMake 10, 1440, 288, 0
CMake 30, 10, 0, 0, 1440, 288, 40, 438, 0, 30
CCKey 30, 0xFF00FF00
CExtDraw 30, 17
CShow 30, 1
TSet 30, 18, 0, 0, 0, 1, 0, 0
{30 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\FontCol(2, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040)\md 1 18 24 36 24 36;\mdr 1 6 12 12 12 12;\ColF(0x200, -1)\WaitPos(0x0101, 4, 0)\FaceInit(1, 19, 28, 96, 96, 2, 0, 0, 0, 0, 1, 18, -1, -1, -1, -1, -1, -100, -1, -1, -1, -1, 0, 0, 0, 0, 0, -1, 7, -1, -1, -1, -1, 0)\e}
Return
// The name plate's text object.
:platetext
SMake 11, 400, 64, 0
CMake 31, 11, 0, 0, 400, 64, 50, 398, 0, 35
CCKey 31, 0xFF00FF00
CExtDraw 31, 17
CShow 31, 1
TSet 31, 7, 0, 0, 0, 1, 0, 0
{31 \md 1 7 20 20 20 20;\ColF(0x200, -1)\e}
Return
// She is stand character 0 (motion target 50). Pose 1001 puts her second
// picture in place by the "ch_pos" table (data table slot 3), 1020
// cross-fades to it from the screen as it was; pose 1002 and step 1901 ease
// her 40 pixels toward the window.
:poses
AutoDBCtrl -1, 256, 50, 16, 10
AutoDBCtrl -1, 512, 1001, 0x2000, 0, 3, 0, 1001, -1
AutoDBCtrl -1, 512, 1020, 0x1020, 0
AutoDBCtrl -1, 512, 1002, 0x2010, 0, 100, -80, -240, 100, 10
AutoDBCtrl -1, 512, 1901, 0x2011, 0, 1
Return
// A snowflake, 8 x 8.
:flake
SMake 40, 8, 8, 0
SFillR 40, 0, 0, 8, 8, 0
SFillR 40, 3, 1, 2, 6, 0xFF909090
SFillR 40, 1, 3, 6, 2, 0xFF909090
Return

// A load (saveload.qbs) comes here before its page starts again. The
// snapshot brought back the room, the girl, the window, its plate, her
// face, the music, the registers (the player's name among them), the
// history, the snow's emitter and the motions running; the rest is made
// again as the start-up made it. A load from the button row's screen never
// went back to the row's thread, which had rested the page keys.
:reload
MsgKeySts 0x02, 1
Call "markshow"
Call "windowtext"
Call "platetext"
{31 \w\v 8 4;美咲}
Call "poses"
Call "buttonrow"
Call "flake"
// The page takes its thumbnail from the screen when it starts again: the
// room, not the screen the load came from.
Wait 1
RedrawWait
Return
:rowready

// Snow on the wall left of her: chips over objects 700 to 759, a flake
// every third tick falling 10 units away in a box at x -4.5 to -2.5, kept
// on screen to x 140 to 260 and y 130 to 390. @70 is the emitter.
Call "flake"
ChipAlloc 70, 0, 700, 1, 760, 40, 884736
ChipPrm @70, 3, 3, 0
ChipPrm @70, 5, 1, 0
ChipPrm @70, 32, 0, 0
ChipPrm @70, 33, -1152, 0
ChipPrm @70, 36, -640, 0
ChipPrm @70, 34, -768, 0
ChipPrm @70, 37, -742, 0
ChipPrm @70, 35, 2560, 0
ChipPrm @70, 38, 2563, 0
ChipPrm @70, 22, 140, 0
ChipPrm @70, 23, 260, 0
ChipPrm @70, 24, 130, 0
ChipPrm @70, 25, 390, 0
ChipPrm @70, 26, -1536, 0
ChipPrm @70, 27, -256, 0
ChipPrm @70, 28, -1024, 0
ChipPrm @70, 29, 384, 0
ChipPrm @70, 30, 1280, 0
ChipPrm @70, 31, 3840, 0

// A quiet loop of the room's air, going back to 1 s in (sample 44100)
// after each pass, and the start-up's "ok" sound.
MPlay 5, "bgm01", 44100, -1, 60, 60
PcmLPlay 30, "SEok", -1, -1, 100, 100

// The name plate's text object ("platetext").
Call "platetext"
// A moment in the quiet room first: the title's click must not hurry the text.
:focus
CExtPrm 0, 2, @53
CExtPrm 0, 3, @53
Wait 1
RedrawWait
@53 = @53 - 102
Loop 20 "focus"
CExtDraw 0, -1
@50 = 3

// First page: the name on the plate, then the words typed one by one.
{31 \w\v 8 4;美咲}
ISkipSet 0x20000 * @18, 1
IPageStart 1
{30 \Face(1, 0)\Voice(0, 1, 1, 100)\v 0 14;「おはよう。今日は\R("空", "そら")がとても\Col(2)青い\Col(1)ね。」\n「窓の外を見てごらん。」}
// The page's end. The row's thread runs after this script in each tick,
// so the hover mask (@94) that holds a click on the row back from the
// page is a tick old: a pointer that arrives on a button and clicks in one
// tick (a touch) turns the page as well. The thread marks such a click in
// @908, seen here in the next tick, and the page waits again as it was.
// (The end stays in the page's own lines: the backlog replays a page up
// to its IPageEnd.)
:page1end
IPageEnd 30
If @908 == 0, "page1ended"
@908 = 0
Jump "page1end"
:page1ended
@50 = 4

// Her question's two answers are lines of the window, each lit by a bar
// beneath it (objects 820 and 821, surface 14, also the hit picture).
SMake 14, 340, 72, 0
SFillR 14, 0, 0, 340, 36, 0xFF806020
SFillR 14, 0, 36, 340, 36, 0xFF208060
CMake 820, 14, 0, 0, 340, 36, 56, 482, 0, 27
CMake 821, 14, 0, 36, 340, 36, 56, 518, 0, 27
{30 \e\w\v 0 14;（どう答えよう？）\v 24 50;「本当だ、きれいな空。」\v 24 86;「あれ、雪が降ってる？」}
MenuInit
SetMenu 0, 820, 1
SetMenu 1, 821, 1
Menu 2, 54, 0x03, 14
CErase 820
CErase 821
@50 = 6

// Second page: she turns to the window and steps toward it, and the words
// wait for both motions. A tick after the click, which would hurry the text
// and show it at once, fade and all.
Wait 1
ISkipSet 0x20000 * @18, 1
IPageStart 2
If @54 == 1, "snowy"
{30 \e\Face(1, 0)\StandS(30, 0, 399, 1001)\StandW()\StandM(20, 0, 1002, 1101)\StandW()\Voice(0, 1, 2, 100)\v 0 14;「さあ、\$ 300;、出かけよう！」}
Jump "went"
:snowy
{30 \e\Face(1, 1)\StandS(30, 0, 399, 1001)\StandW()\StandM(20, 0, 1002, 1101)\StandW()\Voice(0, 1, 2, 100)\v 0 14;「うん、\$ 300;、雪を見に行こう！」}
:went
// Its end, as the first page's.
:page2end
IPageEnd 30
If @908 == 0, "page2ended"
@908 = 0
Jump "page2end"
:page2ended
@50 = 5

// One day of the simulation, then the end: the sounds stop and the
// program closes.
// The day has its own screen: the button row rests and goes.
@900 = 0
@90 = 0
CShow 850, 0
CShow 846, 0
CShow 847, 0
CShow 848, 0
CShow 849, 0
CShow 28, 0
ExtCall "day", "run"
MStop 5
PcmStop -1
@10 = 1
Wait 100
