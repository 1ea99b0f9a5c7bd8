// Lantern Street: the starter game. A whole game shell in English to copy,
// rename and fill: the start-up, the quit question, the title, the
// in-game menu, the backlog, eight save slots and the settings live in
// this file, and the words those screens show are at its end (the
// labels words_...); the story is one script per chapter (chapter1.qbs,
// chapter2.qbs), each reached by ExtJump, so an edit of one chapter
// refuses only the saves of that chapter's pages after the edit.
//
// What the game uses, and what it leaves free for the maker:
//
// Registers (0 to 1999 are saved with each page, 2000 to 4999 are not)
//   1 to 3      the engine's volume steps (CfgCtrl 0xFF00, 32 to 34)
//   15 to 22    the engine's text, auto and skip settings; @18 = 1 (skip
//               stops at unread pages) and @22 = 1 (skip and auto stop at
//               choices) are set at start
//   200 to 215  the window's caption (text)
//   300 to 303  the player's name (text, up to 12 bytes)
//   400         the chapter, shown on the save slots
//   401         the place chosen on the map (chapter 2)
//   700 to 799  the shell's screens: 700 the title's answer, 701 a slot
//               number (741 whether its file is there, 742 its number), 702 to 707 IFileChk (it writes six), 710 the
//               in-game menu's answer, 711 the cursor-hide word, 712 to
//               716 the backlog, 719 to 729 the settings, 730 to 742 the
//               slots (733 to 738 IFileChk), 750 to 752 the name field,
//               708 and 709 the menus' count and row, 760 to 799 the
//               table of the menu that is open (title_items,
//               ingame_items)
//   2000 to 2047 the slots' words (text, scratch)
//   2048        the map's copy of the cursor-hide word (scratch)
//   2049        the map's IHistChk (scratch)
//   2050 to 2057 a slot's file name (text, scratch)
//   free: 216 to 299, 304 to 399, 402 to 699, 800 to
//   1499, 1503 to 1999 (saved); 2058 to 2099 (scratch); the engine's own
//   below 200 are listed in the guide
//
// Global save (KZ7V_gbl.dat)
//   global values 70 to 75  the settings: 70 is 1 once they were stored,
//                           71 text speed, 72 auto wait, 73 to 75 the
//                           music, effect and voice steps
//   global flag 21          full screen (the engine keeps it)
//   global flags 351, 352   the voices of characters 1 and 2, set on at
//                           every start
//   free: every other global value and flag
//
// Files registered (IFileSet id, in this order at every start)
//   0 _system.qbs, 1 chapter1.qbs, 2 chapter2.qbs (by their source names,
//   for the backlog's page table), 10 title.png, 11 office.png,
//   12 street.png, 13 map.png, 14 face01.fbx, 15 face02.fbx, 16 bgm01.ogg
//   free: 3 to 9 (more chapters), 17 on; add new files at the end
//
// Surfaces and objects
//   2 / 1       the background picture (in every snapshot)
//   19 / 28     the face sheet and the face (in every snapshot)
//   10 / 30     the message window's text (kept across loads)
//   11 / 29     the message window's box (kept across loads)
//   12          the quit question's sheet (kept); objects 810 to 812 are
//               the engine's while it asks
//   100 to 109  the map's items and labels (chapter 2)
//   600 to 699  the shell: 600, 604 and 606 to 619 the title, 620, 625 and
//               630 to 639 the in-game menu (a row each from 606 and
//               630, surfaces 601 and 621) and 690 its thread, 640 to 649 the slots, 650 to 658
//               the settings, 660 to 663 the backlog (kept), 670 and 671
//               the name field
//   free: 0, 3 to 9, 13 to 18, 20 to 27, 31 to 99, 110 to 599, 700 to
//   809 and 813 to 996 (objects also 997 to 1499, and surface 1): the
//   engine's own surfaces are 997 to 999 and 1001
//
// Pages (IPageStart numbers: a page is read once, wherever it is)
//   100 to 199  chapter 1, 200 to 299 chapter 2
//   free: 1 to 99, 300 to 25999 (chapter n: n * 100 to n * 100 + 99)
//
// Music on channel 5 at channel volume 100, so the volume steps sound
// even; sounds SEok, SEcancel, SEcmove on channels 29 to 31; voices
// (\Voice(0, c, n, 100): Sound/cc_nnnnn, c the character, n the line) on
// channel 0, under the Voices slider. Fonts: indexes 6, 7 and 18.
//
// Lines do not wrap: the window types each line as written. With a face
// a line holds 52 columns, without one 61 (a letter, digit or space is
// one column, a Japanese character two); break longer lines with \n.
