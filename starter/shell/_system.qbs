:start
ILoadGbl
// The caption and the characters are the language's (the words at the
// end of this file).
Call "words_start"
SetAppInfo 0, 200
// Fonts: the language's face in slot 0 (words_fonts, at the end of this
// file). Index 18 the text (24 high), 7 the name plates (20, bold), 6 the
// readings over the text (\R(, 12 high).
Call "words_fonts"
FontCtrl 0, 305, 18, 0, 0
FontCtrl 0, 305, 7, 0, 1
FontCtrl 0, 305, 6, 0, 2
FontCtrl 0, 0
// The page-wait mark: the cursor sheet's triangle, bobbing.
CurCtrl 0, 259, 1, 0, 32, 0, 32, 32, 16, 0, 20, 0
CurCtrl 0, 259, 1, 1, 32, 0, 32, 32, 16, -4, 20, -2
CurCtrl 0, 515, 1, 1
// Skip stops at pages not read yet and at choices; the settings screen
// passes these two on. A skip key clears the stops as it starts skip, so
// each page gives the unread stop again just before it begins.
@17 = 0
@18 = 1
@21 = 0
@22 = 1
Call "settings_apply"
// The characters' voices are on: \Voice( plays a character's line only
// while its voice flag (351 and 352, global flags) is set.
IGblFlgSet 351, 1
IGblFlgSet 352, 1
// Registered files: the scripts by their source names, then every file a
// page's snapshot may name, in this order at every start.
IFileSet 0, "_system.qbs"
IFileSet 1, "chapter1.qbs"
IFileSet 2, "chapter2.qbs"
IFileSet 10, "title.png"
IFileSet 11, "office.png"
IFileSet 12, "street.png"
IFileSet 13, "map.png"
IFileSet 14, "face01.fbx"
IFileSet 15, "face02.fbx"
IFileSet 16, "bgm01.ogg"
IPageInit
ISurfSet 2
ISurfSet 19
IChrSet 1
IChrSet 28
ISSurfSet 10
ISSurfSet 11
ISSurfSet 12
ISChrSet 29
ISChrSet 30
ScrSnap 0, 1001

// The quit question (popup menu 1): the close box opens it anywhere, the
// title's Quit too; the arrows and Return answer it, a right click or X
// closes it. It opens with the mouse on its No (0x2000), so No is lit and
// the first arrow key moves to Yes.
LoadPic 12, "quit"
ExCmdCtrl -1, 1, 1, 0, 0x86702000, 2, 1, 0, 0x100, 0, 0x1FF, 0, 0x100
ExCmdCtrl -1, 1, 1, 1, 12, -1, 810, 0, 0, 300, 140, 0, 0, 250, 230, 0, 900
ExCmdCtrl -1, 1, 1, 2, 12, -1, 811, 0, 140, 110, 40, -30, -80, 0, 0, 0, 901
ExCmdCtrl -1, 1, 1, 3, 12, -1, 0, 0, 180, 110, 40, -30, -80
ExCmdCtrl -1, 1, 1, 4, 12, -1, 812, 110, 140, 110, 40, -160, -80, 0, 0, 0, 902
ExCmdCtrl -1, 1, 1, 5, 12, -1, 0, 110, 180, 110, 40, -160, -80

// The background: a picture on surface 2, object 1.
LoadPic 2, "title"
CMake 1, 2, 0, 0, 800, 600, 0, 0, 0, 0
CShow 1, 1

// The message window: a half-dark box (object 29) and over it the text
// (object 30), typed at twice its size and halved: 740 x 150 on screen at
// (30, 436). Colour 1 is the text, 2 the gold of the name plates.
SMake 11, 760, 160, 0
SFillR 11, 0, 0, 760, 160, 0xFF000000
CMake 29, 11, 0, 0, 760, 160, 20, 430, 0, 29
CAlpha 29, 160
SMake 10, 1480, 300, 0
CMake 30, 10, 0, 0, 1480, 300, 30, 436, 0, 30
CCKey 30, 0xFF00FF00
CExtDraw 30, 17
TSet 30, 18, 0, 0, 0, 1, 0, 0
// Two layouts: with a face (the face at the left, the speaker's name on
// a plate at the top, the lines 112 pixels in and 44 down: 52 columns,
// three lines) and without (narration from the left edge, 12 down: 61
// columns, four lines, no plate). The 12 pixels over a first line are the
// room its readings (\R() stand in; the ruby font is set by \mdr.
LoadPic 19, "face01"
CMake 28, 19, 0, 0, 96, 96, 34, 474, 0, 31
{30 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\FontCol(2, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040)\md 1 18 24 36 24 36;\mdr 1 6 12 12 12 12;\WaitPos(0x0101, 8, 0)\FaceInit(1, 19, 28, 96, 96, 2, 0, 0, 112, 44, 1, 18, -1, -1, -1, -1, -1, -100, -1, -1, -1, -1, 0x80, 0, 0, 300, 32, 2, 7, 20, 32, 20, 32, 0)\FaceInit(0, -1, -1, 0, 0, 0, 0, 0, 0, 12, 1, 18, -1, -1, -1, -1, 1, -100, -1, -1, -1, -1, 0, 0, 0, 0, 0, -1, -100, -1, -1, -1, -1, 0)\e}

// The backlog's window, panel and scroll buttons, made once and kept.
// Its window replays a page with the speaker's name on a plate above the
// lines, as the message window shows it.
SMake 660, 800, 600, 0
SFillR 660, 0, 0, 800, 600, 0xFF101828
CMake 660, 660, 0, 0, 800, 600, 0, 0, 0, 660
SMake 661, 1440, 288, 0
CMake 661, 661, 0, 0, 1440, 288, 40, 100, 0, 661
CCKey 661, 0xFF00FF00
CExtDraw 661, 17
TSet 661, 18, 0, 0, 0, 1, 0, 0
{661 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\FontCol(2, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040)\md 1 18 24 36 24 36;\mdr 1 6 12 12 12 12;\FaceInit(1, -1, -1, 0, 0, 0, 0, 0, 0, 44, 1, 18, -1, -1, -1, -1, -1, -100, -1, -1, -1, -1, 0x80, 0, 0, 300, 32, 2, 7, 20, 32, 20, 32, 0)\FaceInit(0, -1, -1, 0, 0, 0, 0, 0, 0, 12, 1, 18, -1, -1, -1, -1, 1, -100, -1, -1, -1, -1, 0, 0, 0, 0, 0, -1, -100, -1, -1, -1, -1, 0)\e}
SMake 662, 24, 48, 0
SFillR 662, 0, 0, 24, 48, 0xFF8090A0
CMake 662, 662, 0, 0, 24, 24, 748, 102, 0, 662
CMake 663, 662, 0, 24, 24, 24, 748, 334, 0, 662
HistoryCtrl 0, 712
HistoryCtrl 1, 712, 4, 0x111, 662, -1, -1
HistoryCtrl 1, 712, 5, 0x111, 663, -1, -1
ISSurfSet 660
ISSurfSet 661
ISSurfSet 662
ISChrSet 660
ISChrSet 661
ISChrSet 662
ISChrSet 663

// The music from the title on, looped from 1 s in to its end.
MPlay 5, "bgm01", 44100, -1, 100, 100

// The title: New game, Continue, Settings and Quit, lit under the mouse,
// chosen by a click, or by the arrows and Return.
:title
CErase 690
CShow 28, 0
CShow 29, 0
CShow 30, 0
{30 \e}
LoadPic 2, "title"
CShow 1, 1
// Its rows come from the table title_items: one row per line there.
Call "title_items"
Call "menu_count"
SMake 600, 240, @708 * 56 - 12, 0
SFillR 600, 0, 0, 240, @708 * 56 - 12, 0xFF00FF00
SMake 601, 240, @708 * 56 - 12, 0
SFillR 601, 0, 0, 240, @708 * 56 - 12, 0xFFC88C32
@709 = 0
:title_rows
SFillR 600, 0, @709 * 56, 240, 44, 0xFF283C64
CMake 606 + @709, 601, 0, @709 * 56, 240, 44, 280, 250 + @709 * 56, 0, 601
@709 = @709 + 1
If @709 < @708, "title_rows"
CMake 600, 600, 0, 0, 240, @708 * 56 - 12, 280, 250, 0, 600
CCKey 600, 0xFF00FF00
CShow 600, 1
SMake 604, 480, 520, 0
CMake 604, 604, 0, 0, 480, 520, 280, 250, 0, 602
CCKey 604, 0xFF00FF00
CExtDraw 604, 17
CShow 604, 1
TSet 604, 18, 0, 0, 0, 1, 0, 0
{604 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 1 18 24 36 24 36;\e}
Call "words_title"
Wait 1
RedrawWait
:title_menu
Call "title_items"
Call "menu_count"
MenuInit
@709 = 0
:title_set_items
SetMenu @709, 606 + @709, 1
@709 = @709 + 1
If @709 < @708, "title_set_items"
Menu @708, 700, 0x03, 601
Wait 1
If @700 < 0, "title_menu"
If @700 >= @708, "title_menu"
@709 = 760 + @700 * 4
Jump @709
// The title's items, top to bottom: the label each opens (at most 15
// letters). A label ends with Jump "title_menu" or leaves the title; an
// item is one line here and its word in words_title.
:title_items
RegFill 760, 40, 0
RegSetStr 760, 4, "title_new"
RegSetStr 764, 4, "title_continue"
RegSetStr 768, 4, "title_settings"
RegSetStr 772, 4, "title_quit"
Return
// How many items the table at @760 has, into @708: the lines up to the
// first empty one.
:menu_count
@708 = 0
:menu_count_next
RegCopy 709, 760 + @708 * 4, 1
If @709 == 0, "menu_counted"
@708 = @708 + 1
If @708 < 10, "menu_count_next"
:menu_counted
Return
:title_continue
@701 = 1
:title_any_save
IFileChk @701, 702
If @703, "title_load"
// A slot the game refuses since an edit is still a save the player made:
// the slots open and show it as from an older version.
@742 = @701
Call "slot_file"
If @741, "title_load"
@701 = @701 + 1
If @701 <= 8, "title_any_save"
Call "words_no_save"
Jump "title_menu"
:title_load
Call "slots_load"
Jump "title_menu"
:title_settings
Call "settings"
Jump "title_menu"
// Quit asks the quit question; its No leaves the title as it was.
:title_quit
ExCmdCtrl -1, 19, -1, 16, 0x101
Wait 1
Jump "title_menu"
:title_new
CErase 600
CErase 604
@709 = 0
:title_unrow
CErase 606 + @709
@709 = @709 + 1
If @709 < 14, "title_unrow"
SErase 600
SErase 601
SErase 604
CShow 29, 1
CShow 30, 1
RedrawAll
ExtJump "chapter1.qbs", "chapter1"

// The in-game menu: a right click during the story opens Save, Load,
// Settings, Backlog and Back over the page. A chapter starts its thread
// (object 690) with CExtAnime 690, "_system", "ingame_watch" once its
// story has begun; the title ends it.
//
// While it is open nothing beneath may go on: skip and auto end; the
// cursor-hide word gets 0x800000 (every page wait and \p hold, and the
// skip and auto keys start nothing) and 0x8000 (the page-wait mark
// rests); MsgKeySts rests the page keys.
//
// A Menu that waits beneath (chapter 2's map) is not held by 0x800000: a
// Menu waits only while the cursor-hide word has a bit of 0xFF0000FF or
// the message windows are hidden, and would take the clicks meant for the
// menu and its screens. Those bits would also keep this menu's SMenu from
// lighting anything, so the map polls its Menu instead (flag 0x8000) and
// skips the poll while the third byte of the cursor-hide word is set.
:ingame_watch
KeyJump 0x20, 0, "ingame_open"
KeyJump 0x40000000, 0, "ingame_wheel"
Wait 1
Jump "ingame_watch"
// The wheel turned away from the player, or Page Up (logical button 30),
// opens the backlog alone, held as the menu holds the page.
:ingame_wheel
ISkipSet 0x400, 2
ISkipSet 0x4000000, 2
CurHideGet 711
CurHideSet @711 | 0x808000
MsgKeySts 0x47, 2
Call "backlog_open"
Jump "ingame_let_go"
:ingame_open
ISkipSet 0x400, 2
ISkipSet 0x4000000, 2
CurHideGet 711
CurHideSet @711 | 0x808000
MsgKeySts 0x47, 2
// Its rows come from the table ingame_items: one row per line there.
Call "ingame_items"
Call "menu_count"
SMake 620, 200, @708 * 50 + 20, 0
SFillR 620, 0, 0, 200, @708 * 50 + 20, 0xFFE6E6FF
SFillR 620, 3, 3, 194, @708 * 50 + 14, 0xFF141E3C
CMake 620, 620, 0, 0, 200, @708 * 50 + 20, 300, 165, 0, 620
CShow 620, 1
SMake 621, 180, @708 * 50 - 10, 0
SFillR 621, 0, 0, 180, @708 * 50 - 10, 0xFF5A6EA0
@709 = 0
:ingame_rows
CMake 630 + @709, 621, 0, @709 * 50, 180, 40, 310, 175 + @709 * 50, 0, 621
@709 = @709 + 1
If @709 < @708, "ingame_rows"
SMake 625, 400, @708 * 100 + 40, 0
CMake 625, 625, 0, 0, 400, @708 * 100 + 40, 300, 165, 0, 622
CCKey 625, 0xFF00FF00
CExtDraw 625, 17
CShow 625, 1
TSet 625, 18, 0, 0, 0, 1, 0, 0
{625 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 1 18 24 36 24 36;\e}
Call "words_menu"
:ingame_menu
Wait 1
KeyJump 0x20, 1, "ingame_menu"
Wait 1
Call "ingame_items"
Call "menu_count"
SMenuInit
@709 = 0
:ingame_set_items
SetSMenu @709, 630 + @709, 1
@709 = @709 + 1
If @709 < @708, "ingame_set_items"
SMenu @708, 710, 0x04, 621
Wait 1
If @710 < 0, "ingame_close"
If @710 >= @708, "ingame_close"
@709 = 760 + @710 * 4
Jump @709
// The in-game menu's items, top to bottom: the label each opens (at most
// 15 letters), which ends with Jump "ingame_menu" (or, as Back does,
// closes the menu). An item is one line here and its word in words_menu.
:ingame_items
RegFill 760, 40, 0
RegSetStr 760, 4, "ingame_save"
RegSetStr 764, 4, "ingame_load"
RegSetStr 768, 4, "ingame_settings"
RegSetStr 772, 4, "ingame_backlog"
RegSetStr 776, 4, "ingame_close"
Return
:ingame_close
CErase 620
CErase 625
@709 = 0
:ingame_unrow
CErase 630 + @709
@709 = @709 + 1
If @709 < 10, "ingame_unrow"
SErase 620
SErase 621
SErase 625
RedrawAll
// The click that closed the menu is let go before the page and the map
// take clicks again.
:ingame_let_go
Wait 1
KeyJump 0x10, 1, "ingame_let_go"
MsgKeySts 0x47, 1
CurHideGet 711
CurHideSet @711 & ~0x808000
Wait 1
Jump "ingame_watch"
:ingame_save
Call "slots_save"
Jump "ingame_menu"
:ingame_load
Call "slots_load"
Jump "ingame_menu"
:ingame_settings
Call "settings"
Jump "ingame_menu"
:ingame_backlog
Call "backlog_open"
Jump "ingame_menu"

// What a load makes again before the loaded page goes on (the slots give
// this label to ILoadCall): the keys and the hide bits back, the message
// window shown (it is kept, not in the snapshot, so a load from the title
// finds it hidden), and the menu's thread.
:shell_reload
MsgKeySts 0x47, 1
CurHideGet 711
CurHideSet @711 & ~0x808000
CShow 29, 1
CShow 30, 1
CMake 690, 11, 0, 0, 1, 1, 0, 0, 0, 0
CAnime 690, "ingame_watch"
Return

// The backlog: the pages read so far, newest first, over a dark panel;
// the wheel, the arrow keys or the two buttons at the right scroll, a
// right click (or X) closes it.
:backlog_open
IHistCntGet 180
@181 = @180 - 1
CShow 660, 1
CShow 661, 1
HistoryCtrl 15, 712
HistoryCtrl 16, 712
:backlog_show
@713 = @181
IHistGet @181, 714, 715
{661 \e}
IMsgDisp @714, 661
Wait 1
:backlog_loop
HistoryCtrl 64, 712
@716 = @712 & 0x10000
If @716, "backlog_close"
If @181 != @713, "backlog_show"
Wait 1
Jump "backlog_loop"
:backlog_close
HistoryCtrl 32, 712
CShow 660, 0
CShow 661, 0
RedrawAll
Return

// Eight slots in a grid, two columns of four, each with its page's
// thumbnail, its chapter and the time it was saved; the slot under the
// mouse is ringed, a click (or the arrows and Return) saves into it or
// loads it, a right click closes.
:slots_save
@730 = 0
Jump "slots_open"
:slots_load
@730 = 1
:slots_open
SMake 640, 760, 560, 0
SFillR 640, 0, 0, 760, 560, 0xFFE6E6FF
SFillR 640, 3, 3, 754, 554, 0xFF141E3C
CMake 640, 640, 0, 0, 760, 560, 20, 20, 0, 640
CShow 640, 1
SMake 641, 1520, 1120, 0
CMake 641, 641, 0, 0, 1520, 1120, 20, 20, 0, 645
CCKey 641, 0xFF00FF00
CExtDraw 641, 17
CShow 641, 1
TSet 641, 18, 0, 0, 0, 1, 0, 0
{641 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 1 18 24 36 24 36;\e}
Call "words_slots"
:slots_fill
@731 = 1
:slots_boxes
Call "slot_box"
@731 = @731 + 1
If @731 <= 8, "slots_boxes"
SMake 642, 360, 110, 0
SFillR 642, 0, 0, 360, 110, 0xFFFFC040
SFillR 642, 3, 3, 354, 104, 0xFF00FF00
@731 = 0
:slots_rings
CMake 642 + @731, 642, 0, 0, 360, 110, 30 + (@731 % 2) * 375, 70 + (@731 / 2) * 120, 0, 650
CCKey 642 + @731, 0xFF00FF00
@731 = @731 + 1
If @731 < 8, "slots_rings"
:slots_pick
Wait 1
SMenuInit
SetSMenu 0, 642, 1
SetSMenu 1, 643, 1
SetSMenu 2, 644, 1
SetSMenu 3, 645, 1
SetSMenu 4, 646, 1
SetSMenu 5, 647, 1
SetSMenu 6, 648, 1
SetSMenu 7, 649, 1
SMenu 8, 731, 0x04, 642
If @731 < 0, "slots_close"
@731 = @731 + 1
If @730 == 1, "slots_load_slot"
ISave @731
Call "slot_box"
CUpdate 640
CUpdate 641
Jump "slots_pick"
:slots_load_slot
IFileChk @731, 733
If @734 == 0, "slots_pick"
ILoadCall @731, "_system", "shell_reload"
Wait 1
Jump "slots_pick"
:slots_close
CErase 640
CErase 641
@731 = 0
:slots_unring
CErase 642 + @731
@731 = @731 + 1
If @731 < 8, "slots_unring"
SErase 640
SErase 641
SErase 642
RedrawAll
Wait 1
Return
// Slot @731's box: its place in the grid, then its thumbnail and words,
// or "- empty -". The words' corner of the doubled text surface is
// cleared to its key first, so a box is typed again alone after a save.
// A message sequence takes numbers as written, not registers, so each
// slot's words have a label of their own with their places.
:slot_box
@732 = 10 + ((@731 - 1) % 2) * 375
@740 = 50 + ((@731 - 1) / 2) * 120
SFillR 640, @732, @740, 360, 110, 0xFF283C64
SFillR 641, (@732 + 130) * 2, @740 * 2, 460, 220, 0xFF00FF00
IFileChk @731, 733
If @734, "slot_used"
SFillR 640, @732 + 10, @740 + 10, 120, 90, 0xFF3C3C46
@742 = @731
Call "slot_file"
Call "words_slot_free"
Jump "slot_words"
:slot_used
ILoadReg 739, @731, 400, 1
ScrSnap 33, 640, @732 + 10, @740 + 10
Call "words_slot_used"
RegPrintf 2032, 8, "%04d/%02d/%02d %02d:%02d", @733, @734, @735, @736, @737
:slot_words
On @731 - 1, "slot_words_1", "slot_words_2", "slot_words_3", "slot_words_4", "slot_words_5", "slot_words_6", "slot_words_7", "slot_words_8"
Return
:slot_words_1
{641 \w\v 150 54;\$ 2000;\v 150 90;\$ 2016;\v 150 126;\$ 2032;}
Return
:slot_words_2
{641 \w\v 525 54;\$ 2000;\v 525 90;\$ 2016;\v 525 126;\$ 2032;}
Return
:slot_words_3
{641 \w\v 150 174;\$ 2000;\v 150 210;\$ 2016;\v 150 246;\$ 2032;}
Return
:slot_words_4
{641 \w\v 525 174;\$ 2000;\v 525 210;\$ 2016;\v 525 246;\$ 2032;}
Return
:slot_words_5
{641 \w\v 150 294;\$ 2000;\v 150 330;\$ 2016;\v 150 366;\$ 2032;}
Return
:slot_words_6
{641 \w\v 525 294;\$ 2000;\v 525 330;\$ 2016;\v 525 366;\$ 2032;}
Return
:slot_words_7
{641 \w\v 150 414;\$ 2000;\v 150 450;\$ 2016;\v 150 486;\$ 2032;}
Return
:slot_words_8
{641 \w\v 525 414;\$ 2000;\v 525 450;\$ 2016;\v 525 486;\$ 2032;}
Return
// Whether slot @742's file is there, into @741 (1 or 0), whatever
// IFileChk makes of it.
:slot_file
RegPrintf 2050, 8, "Save/KZ7V_s%02X.dat", @742
FileExist 741, 0, "", 2050
Return
// Settings: five sliders, 0 to 100 at 2 pixels a step (text speed: 100 -
// speed ms a character; the auto wait, 0.5 s to 3.5 s; the music, effect
// and voice volumes), the full-screen switch and Back. The left button
// held on a slider sets it where the mouse is, a click on the switch
// turns it, Back or a right click (or X) closes. By keys: Up and Down go
// from row to row (the mouse goes with them), Left and Right move a
// slider by 5 or turn the switch, Return on the switch turns it and on
// Back closes. Each change takes effect at once and is kept in the
// global save (values 70 to 75).
:settings_apply
IGblValGet 720, 70, 6
If @720 == 1, "settings_effect"
@721 = 50
@722 = 34
@723 = 100
@724 = 100
@725 = 100
:settings_effect
CfgCtrl 0xFF00, 18, 100 - @721, 500 + @722 * 30, @17, @18, 100 - @721, 500 + @722 * 30, @21, @22
CfgCtrl 0xFF00, 32, @723
CfgCtrl 0xFF00, 33, @724
CfgCtrl 0xFF00, 34, @725
Return
:settings
Call "settings_apply"
SMake 650, 480, 400, 0
SFillR 650, 0, 0, 480, 400, 0xFFE6E6FF
SFillR 650, 3, 3, 474, 394, 0xFF1E285A
@726 = 0
:settings_tracks
SFillR 650, 200, 40 + @726 * 50, 200, 20, 0xFF404868
@726 = @726 + 1
If @726 < 5, "settings_tracks"
SFillR 650, 200, 290, 40, 20, 0xFF404868
CMake 650, 650, 0, 0, 480, 400, 160, 100, 0, 650
CShow 650, 1
SMake 651, 200, 20, 0
SFillR 651, 0, 0, 200, 20, 0xFF60A0E0
@726 = 0
:settings_bars
CMake 651 + @726, 651, 0, 0, 200, 20, 360, 140 + @726 * 50, 0, 651
Call "settings_bar"
@726 = @726 + 1
If @726 < 5, "settings_bars"
IGblFlgGet 728, 21
CMake 657, 651, 0, 0, 40, 20, 360, 390, 0, 651
CShow 657, @728
SMake 658, 8, 28, 0
SFillR 658, 0, 0, 8, 28, 0xFFFFC040
CMake 658, 658, 0, 0, 8, 28, 170, 136, 0, 651
SMake 656, 960, 800, 0
CMake 656, 656, 0, 0, 960, 800, 160, 100, 0, 652
CCKey 656, 0xFF00FF00
CExtDraw 656, 17
CShow 656, 1
TSet 656, 18, 0, 0, 0, 1, 0, 0
{656 \FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 1 18 24 36 24 36;\e}
Call "words_settings"
:settings_let_go
Wait 1
KeyJump 0x10, 1, "settings_let_go"
:settings_loop
IGblFlgGet 728, 21
CShow 657, @728
// The row under the mouse is the one the keys work on; its mark shows.
@729 = -1
If %AINBOX(160, 130, 480, 340), "settings_row"
:settings_marked
CShow 658, @729 >= 0
If @729 >= 0, "settings_mark"
:settings_keys
KeyJump 0x20, 0, "settings_close"
KeyStsGet 1, 719
If @719 & 0x4, "settings_up"
If @719 & 0x8, "settings_down"
If @729 < 0, "settings_mouse"
If @719 & 0x3, "settings_step"
:settings_mouse
KeyJump 0x10, 0, "settings_pressed"
KeyJump 0x10, 1, "settings_held"
Wait 1
Jump "settings_loop"
:settings_row
@729 = (%MouseY - 130) / 50
Jump "settings_marked"
:settings_mark
CPos 658, 170, 136 + @729 * 50
Jump "settings_keys"
// Up and Down put the mouse on the next row's slider at its value, on
// the switch, or on Back.
:settings_up
@729 = @729 - 1
If @729 < 0, "settings_to_last"
Jump "settings_go"
:settings_to_last
@729 = 6
Jump "settings_go"
:settings_down
@729 = @729 + 1
If @729 > 6, "settings_to_first"
Jump "settings_go"
:settings_to_first
@729 = 0
:settings_go
If @729 == 5, "settings_go_switch"
If @729 == 6, "settings_go_back"
RegCopy 727, 721 + @729, 1
MPos 360 + @727 * 2, 150 + @729 * 50
Jump "settings_next"
:settings_go_switch
MPos 380, 400
Jump "settings_next"
:settings_go_back
MPos 220, 452
Jump "settings_next"
// Left and Right: a slider by 5, the switch turned.
:settings_step
If @729 == 5, "settings_switch"
If @729 == 6, "settings_next"
@726 = @729
RegCopy 727, 721 + @726, 1
@727 = @727 + 5 * ((@719 & 0x2) != 0) - 5 * ((@719 & 0x1) != 0)
Jump "settings_clamp"
:settings_pressed
If %AINBOX(340, 380, 80, 40), "settings_switch"
If %AINBOX(180, 436, 120, 32), "settings_close"
If @729 == 5, "settings_switch"
If @729 == 6, "settings_close"
Jump "settings_held"
:settings_held
If %AINBOX(340, 130, 240, 240) == 0, "settings_next"
@726 = (%MouseY - 130) / 50
@727 = (%MouseX - 360) / 2
:settings_clamp
If @727 < 0, "settings_low"
If @727 > 100, "settings_high"
Jump "settings_set"
:settings_low
@727 = 0
Jump "settings_set"
:settings_high
@727 = 100
:settings_set
RegSet 721 + @726, @727
Call "settings_bar"
Call "settings_effect"
If @729 >= 0 && @729 < 5, "settings_follow"
Jump "settings_next"
// The mouse stays on the value the keys moved, so it is the row's still.
:settings_follow
If (@719 & 0x3) == 0, "settings_next"
MPos 360 + @727 * 2, 150 + @726 * 50
:settings_next
Wait 1
Jump "settings_loop"
:settings_switch
@728 = 1 - @728
CfgCtrl 0xFF00, 0, @728
CShow 657, @728
Jump "settings_let_go"
:settings_bar
RegCopy 727, 721 + @726, 1
CSrc 651 + @726, 0, 0, @727 * 2, 20
CShow 651 + @726, @727 > 0
Return
:settings_close
@720 = 1
IGblValSet 70, 720, 6
CErase 650
CErase 651
CErase 652
CErase 653
CErase 654
CErase 655
CErase 656
CErase 657
CErase 658
SErase 650
SErase 651
SErase 656
SErase 658
RedrawAll
:settings_gone
Wait 1
KeyJump 0x30, 1, "settings_gone"
Wait 1
Return

// The words of the screens above, in the game's language, follow from
// here on (each label types its screen's words or sets its registers).
