// The save and load screen: a panel over whatever is shown, which goes out
// of focus behind it while it is open, with four slots (1 to 4), each with
// its page's thumbnail and the date and time it was saved, or an empty
// look; a close button. `:save` saves the current
// page into the slot clicked, `:load` loads the used slot clicked. The close
// button and the right button return, leaving nothing of the screen.
// A load rebuilds what a snapshot cannot hold at `_system`'s `:reload`.
// To copy into a game: call `ExtCall "saveload", "save"` or "load" from a
// thread while the page waits, with the page keys rested (MsgKeySts 0x02,
// 2), as _system's :mwsave does; the start-up needs `ScrSnap 0, 1001` (the
// pages' thumbnails) and a `:reload` label of its own for ILoadCall.
// It writes with the game's font index 18 and keeps to registers 950 to 999
// and 1100 to 1199, objects 860 to 899 and surfaces 860 to 899.
// @950 the mode (0 save, 1 load), @951 the step reached (the tests read
// it): 1 the screen shown, 2 a slot saved, 3 a load asked, 4 closed;
// @952 what the mouse points at (1 to 4 a slot, 5 the close button, 0
// nothing), @958 the used slots (bit k for slot k); @990 to @995 a slot's
// time stamp; the slots' dates are texts from @1100 (20 registers each),
// the heading from @1180.
:save
@950 = 0
RegSetStr 1180, 20, "セーブ　―　保存する場所を選んでください"
Jump "open"
:load
@950 = 1
RegSetStr 1180, 20, "ロード　―　読み込むデータを選んでください"

// The panel (surface and object 860) at (120, 40), 560 x 520: a frame, the
// four slot boxes 528 x 100 at (16, 52 + 106 k), each with its thumbnail at
// (22, 57 + 106 k), and the close button 120 x 34 at (424, 478). Object 862
// rings the slot pointed at, 863 the close button; 861 types the words.
// Behind the panel the screen goes out of focus: object 864 draws the page
// being drawn (1001) onto itself, blurred along its rows both ways (effect
// 23, decay 1920 / 2048), over everything beneath it. A save keeps the
// thumbnail its page took when it began, which is sharp.
:open
@951 = 0
@952 = 0
CMake 864, 1001, 0, 0, 800, 600, 0, 0, 0, 599
CExtDraw 864, 23
CExtPrm 864, 2, 1920
CExtPrm 864, 3, 1920
CShow 864, 1
SMake 860, 560, 520, 0
SFillR 860, 0, 0, 560, 520, 0xFFE6E6FF
SFillR 860, 3, 3, 554, 514, 0xFF141E3C
SFillR 860, 424, 478, 120, 34, 0xFF5A6EA0
SFillR 860, 426, 480, 116, 30, 0xFF283C64
@954 = 1
:slots
Call "slot"
@954 = @954 + 1
If @954 <= 4, "slots"
CMake 860, 860, 0, 0, 560, 520, 120, 40, 0, 600
SMake 862, 528, 100, 0
SFillR 862, 0, 0, 528, 100, 0xFFFFC040
SFillR 862, 3, 3, 522, 94, 0xFF00FF00
CMake 862, 862, 0, 0, 528, 100, 136, 92, 0, 602
CCKey 862, 0xFF00FF00
SMake 863, 120, 34, 0
SFillR 863, 0, 0, 120, 34, 0xFFFFC040
SFillR 863, 3, 3, 114, 28, 0xFF00FF00
CMake 863, 863, 0, 0, 120, 34, 544, 518, 0, 602
CCKey 863, 0xFF00FF00
// Words typed at twice their size and halved (effect 17).
SMake 861, 1120, 1040, 0
CMake 861, 861, 0, 0, 1120, 1040, 120, 40, 0, 605
CCKey 861, 0xFF00FF00
CExtDraw 861, 17
TSet 861, 18, 0, 0, 0, 41, 0, 0
{861 \FontCol(41, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 41 18 24 36 24 36;\ColF(0x200, -1)\e}
Call "words"
CShow 860, 1
CShow 861, 1
@951 = 1
// The click that opened the screen is not one of its own.
Wait 1

// Each tick the ring follows the mouse (on the load screen only to used
// slots); a click acts on what it points at.
:point
@952 = 0
@954 = 1
:point_slot
If %AINBOX(136, 92 + (@954 - 1) * 106, 528, 100), "pointed"
@954 = @954 + 1
If @954 <= 4, "point_slot"
If %AINBOX(544, 518, 120, 34), "pointed"
Jump "ring"
:pointed
@952 = @954
:ring
CShow 862, 0
CShow 863, 0
If @952 == 0, "listen"
If @950 == 1 && @952 < 5 && (@958 & (1 << @952)) == 0, "listen"
If @952 == 5, "ring_close"
CPos 862, 136, 92 + (@952 - 1) * 106
CShow 862, 1
Jump "listen"
:ring_close
CShow 863, 1
:listen
KeyJump 0x20, 0, "close"
KeyJump 0x10, 0, "clicked"
Wait 1
Jump "point"

:clicked
If @952 == 0, "point_next"
If @952 == 5, "close"
If @950 == 1, "load_slot"
// The page as it began goes into the slot; its box shows it at once.
ISave @952
PcmPlay 30, "SEok", -1, -1, 100, 100
@954 = @952
Call "slot"
Call "words"
CUpdate 860
@951 = 2
Jump "point_next"
// Only a used slot loads. The load comes at the next tick: the screen goes
// with everything else a load frees. Still here after it, the slot could
// not be read.
:load_slot
If (@958 & (1 << @952)) == 0, "point_next"
PcmPlay 30, "SEok", -1, -1, 100, 100
@951 = 3
ILoadCall @952, "_system", "reload"
Wait 1
@954 = @952
Call "slot"
Call "words"
CUpdate 860
:point_next
Wait 1
Jump "point"

// Closing frees the screen's objects and surfaces; the room is drawn
// again whole, sharp. A tick passes before the caller's page keys come
// back, so the click that closed the screen cannot also turn the page.
:close
CErase 860
CErase 861
CErase 862
CErase 863
CErase 864
SErase 860
SErase 861
SErase 862
SErase 863
RedrawAll
@951 = 4
Wait 1
Return

// Slot @954's box on the panel and its date text from @1100 + 20 (@954 - 1).
:slot
@955 = 52 + (@954 - 1) * 106
SFillR 860, 16, @955, 528, 100, 0xFF5A6EA0
SFillR 860, 18, @955 + 2, 524, 96, 0xFF283C64
IFileChk @954, 990
If @991, "slot_used"
@958 = @958 & ~(1 << @954)
SFillR 860, 22, @955 + 5, 120, 90, 0xFF3C3C46
RegSetStr 1100 + (@954 - 1) * 20, 20, "―― 空き ――"
Return
:slot_used
@958 = @958 | (1 << @954)
ILoadReg 996, @954, 50, 1
ScrSnap 33, 860, 22, @955 + 5
RegPrintf 1100 + (@954 - 1) * 20, 20, "%04d/%02d/%02d  %02d:%02d:%02d", @990, @991, @992, @993, @994, @995
Return

// All the words again: the heading, each slot's number and date, the close
// button's label.
:words
{861 \e\w\v 24 14;\$ 1180;\v 160 66;No. 1\v 160 112;\$ 1100;\v 160 172;No. 2\v 160 218;\$ 1120;\v 160 278;No. 3\v 160 324;\$ 1140;\v 160 384;No. 4\v 160 430;\$ 1160;\v 448 483;閉じる}
Return
