// The shell's words in English: the caption, the characters, and each
// screen's text (typed at screen pixels from the screen's corner; a
// letter is 12 pixels wide, a Japanese character 24).
:words_start
RegSetStr 200, 16, "Lantern Street"
// The characters: 1 Mara, 2 Inspector Hale, each with a name plate and
// a voice flag (351, 352). Mara's voice lines are Sound/01_NNNNN.
VoiceChrSet 1, 351, 0x80, -1, -1, -1, -1, "Mara", "", "", "", "", "", "", ""
VoiceChrSet 2, 352, 0x80, -1, -1, -1, -1, "Inspector Hale", "", "", "", "", "", "", ""
Return
:words_fonts
// The face for English: DejaVu Sans Mono, every letter one cell (12
// pixels at the text's 24) and the quotes and apostrophes straight. Its
// rows are half the Japanese face's widths, since its letters are already
// as wide as its characters. A game that writes Japanese too names a
// Japanese face in another slot and index, and chooses it with \m.
FontCtrl 0, 273, 0, 1
FontCtrl 0, 274, 0, "DejaVu Sans Mono"
FontCtrl 0, 289, 0, 24, 6, 400
FontCtrl 0, 289, 1, 20, 5, 700
FontCtrl 0, 289, 2, 12, 3, 400
Return
:words_title
// One line for each item of the table title_items, in its order.
{604 \w\v 72 10;New game}
{604 \w\v 72 66;Continue}
{604 \w\v 72 122;Settings}
{604 \w\v 96 178;Quit}
Return
:words_no_save
{604 \w\v 12 234;No saved game yet.}
Return
:words_menu
// One line for each item of the table ingame_items, in its order: item
// n (from 0) at y = 16 + 50 * n.
{625 \w\v 76 16;Save}
{625 \w\v 76 66;Load}
{625 \w\v 52 116;Settings}
{625 \w\v 58 166;Backlog}
{625 \w\v 76 216;Back}
Return
:words_slots
If @730 == 1, "words_slots_load"
{641 \w\v 20 12;Save to which slot?\v 540 12;Right click: back}
Return
:words_slots_load
{641 \w\v 20 12;Load which slot?\v 540 12;Right click: back}
Return
// Slot @731's three lines (at most 31 bytes each) into @2000, @2016 and
// @2032: a slot without a save, or (@741 = 1) a slot file the game
// refuses since an edit moved its page (Saves while a game is being
// written, in the guide).
:words_slot_free
RegPrintf 2000, 8, "Slot %d", @731
If @741, "words_slot_refused"
RegSetStr 2016, 8, "- empty -"
RegSetStr 2032, 8, ""
Return
:words_slot_refused
RegSetStr 2016, 8, "- older version -"
RegSetStr 2032, 8, "(the game changed)"
Return
// A saved slot's first line, and its chapter (@739) in the second.
:words_slot_used
RegPrintf 2000, 8, "%d: Chapter %d", @731, @739
Jump "chapter_title"
// A chapter's line on the slots, from its number in @739 into @2016 on
// (at most 31 bytes): one line for each chapter the game has.
:chapter_title
RegSetStr 2016, 8, ""
If @739 == 1, "chapter_title_1"
If @739 == 2, "chapter_title_2"
Return
:chapter_title_1
RegSetStr 2016, 8, "The Letter"
Return
:chapter_title_2
RegSetStr 2016, 8, "Lantern Street"
Return
:words_settings
{656 \w\v 24 38;Text speed\v 24 88;Auto wait\v 24 138;Music\v 24 188;Effects\v 24 238;Voices\v 24 288;Full screen\v 24 338;Back}
Return
