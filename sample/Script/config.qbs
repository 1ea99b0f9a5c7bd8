// The configuration screen: a panel over whatever is shown, run by control
// window 0. Four sliders (text speed, music, sound effects, voice) and a
// full-screen switch, each applied through CfgCtrl at once; a close button,
// or the right mouse button, ends it.
// `ExtCall "config", "apply"` at start puts the stored settings into
// effect; `ExtCall "config", "run"` opens the screen and returns once it
// is closed, leaving nothing of its own shown.
// To copy into a game: call :apply once at start after ILoadGbl, and :run
// from the title or from a thread while a page waits. The auto wait stays
// at the engine's 1.5 s here (:apply_text); a sixth slider would set it
// the same way as the text speed.
// The settings persist in the global save: global value 70 is 1 once they
// were stored, 71 to 74 hold the text speed and the three volume steps;
// the engine keeps the screen mode in global flag 21 itself.
// It writes with font index 18 and keeps to registers 700 to 799, objects
// and surfaces 600 to 611 and control window 0.
// @700 text speed (0 to 100: 100 - speed ms a character), @701 to @703 the
// music, effect and voice steps (0 to 100), @704 full screen; @705 the step
// reached (the tests read it): 1 the panel up, 2 closed.

// The stored settings, or the sample's own (48 ms a character, full
// volumes), into effect.
:apply
Call "load"
Call "apply_all"
Return

:run
@705 = 0
// From here on every change of a global value or flag is written.
ISaveGbl
Call "load"
Call "apply_all"

// The panel: a light frame around a dark field, 480 x 360 at (160, 120).
SMake 600, 480, 360, 0
SFillR 600, 0, 0, 480, 360, 0xFFE6E6FF
SFillR 600, 3, 3, 474, 354, 0xFF1E285A
CMake 600, 600, 0, 0, 480, 360, 160, 120, 0, 600
CShow 600, 1
// A slider's track: 200 x 20, with 10 pixels of the field on either side
// that still take the mouse, so a drag past an end reaches it. Its bar,
// 2 pixels a step, is an object of its own over it.
SMake 602, 220, 28, 0
SFillR 602, 0, 0, 220, 28, 0xFF1E285A
SFillR 602, 10, 4, 200, 20, 0xFF404868
SMake 603, 200, 20, 0
SFillR 603, 0, 0, 200, 20, 0xFF60A0E0
@720 = 0
:tracks
CMake 602 + @720, 602, 0, 0, 220, 28, 370, 176 + @720 * 45, 0, 610
CMake 606 + @720, 603, 0, 0, 200, 20, 380, 180 + @720 * 45, 0, 611
@720 = @720 + 1
If @720 < 4, "tracks"
// The switch: cell 0 off (the knob left on the track's colour), cell 1 on
// (the knob right on the bar's).
SMake 604, 120, 28, 0
SFillR 604, 0, 0, 60, 28, 0xFF404868
SFillR 604, 2, 2, 24, 24, 0xFFC8C8D0
SFillR 604, 60, 0, 60, 28, 0xFF60A0E0
SFillR 604, 94, 2, 24, 24, 0xFFFFFFFF
CellTSet 604, "switch_cells"
CMake 610, 604, 0, 0, 60, 28, 380, 360, 0, 610
// The close button: cell 0 as it rests, cell 1 under the mouse.
SMake 605, 240, 36, 0
SFillR 605, 0, 0, 240, 36, 0xFFE6E6FF
SFillR 605, 2, 2, 116, 32, 0xFF3C4C8C
SFillR 605, 122, 2, 116, 32, 0xFF5A70C8
CellTSet 605, "close_cells"
CMake 611, 605, 0, 0, 120, 36, 500, 424, 0, 610

// The labels, typed at once by the screen's own text object, at twice its
// size and halved (effect 17), in front of the panel and its items.
SMake 601, 960, 720, 0
CMake 601, 601, 0, 0, 960, 720, 160, 120, 0, 620
CCKey 601, 0xFF00FF00
CExtDraw 601, 17
TSet 601, 18, 0, 0, 0, 41, 0, 0
{601 \FontCol(41, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\md 41 18 24 36 24 36;\ColF(0x200, -1)\e\w\v 216 12;Ý’è\v 24 58;•¶Žš‚Ì‘¬‚³\v 24 103;‰¹Šy\v 24 148;Œø‰Ê‰¹\v 24 193;º\v 24 242;‘S‰æ–Ê\v 364 310;•Â‚¶‚é}
CShow 601, 1

// Window 0 on the panel shows its items' cells. Items 0 to 3 the tracks
// take the mouse's position on them (0x800) while the left button (binding
// 16) is held there; item 4 the switch and item 5 the close button are
// decided by a click (binding 4); the cancel button (binding 5: the right
// mouse button, among others) cancels item 5 wherever the mouse is.
MenuCtrl -1, 0, 0, 1, 0x1000003, 600, 0, 0, 0, 0
@720 = 0
:track_items
MenuCtrl -1, 0, 4096, @720, 2, 0x1000803, 602 + @720, 0, 0, 0, 0
MenuCtrl -1, 0, 4113, @720, 435, 4, 0x2010001, 0, 0, 0
@720 = @720 + 1
If @720 < 4, "track_items"
MenuCtrl -1, 0, 4096, 4, 2, 0x1000003, 610, 0, 0, 0, 0
MenuCtrl -1, 0, 4113, 4, 387, 4, 0x1010001, 0, 0, 0
MenuCtrl -1, 0, 4112, 4, 110, 604, 0
// The switch's looks: lit level 2 (flags 0x2000000) shows cell 1.
MenuCtrl -1, 0, 4113, 4, 239, 1, 1
MenuCtrl -1, 0, 4113, 4, 271, 1, 1
MenuCtrl -1, 0, 4096, 5, 2, 0x1030003, 611, 0, 0, 0, 0
MenuCtrl -1, 0, 4113, 5, 387, 4, 0x1010001, 0, 0, 0
MenuCtrl -1, 0, 4113, 5, 391, 4, 0x1000002, 0, 0, 0
MenuCtrl -1, 0, 4112, 5, 110, 605, 0
// Under the mouse (row 3) the close button lights.
MenuCtrl -1, 0, 4113, 5, 207, 1, 1

// The items as the settings stand.
@720 = 0
:bars
@710 = @720
@711 = @700
If @720 == 1, "bar_music"
If @720 == 2, "bar_effect"
If @720 == 3, "bar_voice"
Jump "bar_set"
:bar_music
@711 = @701
Jump "bar_set"
:bar_effect
@711 = @702
Jump "bar_set"
:bar_voice
@711 = @703
:bar_set
Call "bar"
@720 = @720 + 1
If @720 < 4, "bars"
Call "switch_looks"
@716 = 0
@717 = 0
@718 = 0
@719 = 0
@705 = 1

// Each tick: the sliders held follow the mouse, the switch flips, and the
// close button or the cancel button ends the screen.
:loop
@718 = 0
@710 = 0
@711 = @700
Call "slider"
If2 @712
  @700 = @711
  Call "bar"
  Call "apply_text"
EndIf
@710 = 1
@711 = @701
Call "slider"
If2 @712
  @701 = @711
  Call "bar"
  CfgCtrl 0xFF00, 32, @701
EndIf
@710 = 2
@711 = @702
Call "slider"
If2 @712
  @702 = @711
  Call "bar"
  CfgCtrl 0xFF00, 33, @702
EndIf
// Letting go of the effect or the voice slider plays a sample at the new
// volume.
If2 @716 && !@713
  PcmPlay 30, "SEok", -1, -1, 100, 100
EndIf
@716 = @713
@710 = 3
@711 = @703
Call "slider"
If2 @712
  @703 = @711
  Call "bar"
  CfgCtrl 0xFF00, 34, @703
EndIf
If2 @717 && !@713
  PcmPlay 8, "01_00001", -1, -1, 100, 100
EndIf
@717 = @713
// Stored once no slider is held, not at every step of a drag.
If2 @719 && !@718
  Call "store"
  @719 = 0
EndIf
MenuCtrl 713, 0, 4112, 4, 84, 0, 99
If2 @713 & 1
  @704 = 1 - @704
  CfgCtrl 0xFF00, 0, @704
  Call "switch_looks"
  Call "release"
EndIf
// The mode changes without the switch too (Alt+Enter, or the drop to a
// window when the player turns to another one): the switch shows the mode
// as the engine keeps it.
IGblFlgGet 742, 21
If2 @742 != @704
  @704 = @742
  Call "switch_looks"
EndIf
MenuCtrl 713, 0, 4112, 5, 84, 0, 99
If @713 & 3, "close"
Wait 1
Jump "loop"

:close
Call "release"
Call "store"
// The window stops and its items are forgotten; the screen's objects and
// surfaces go, and the screen beneath is drawn again whole (freed objects
// leave their pixels behind).
@720 = 0
:forget_items
MenuCtrl -1, 0, 4112, @720, 74, 0, 0
@720 = @720 + 1
If @720 < 6, "forget_items"
MenuCtrl -1, 0, 16, 75, 0, 0
@720 = 600
:erase
CErase @720
@720 = @720 + 1
If @720 < 612, "erase"
@720 = 600
:erase_surfaces
SErase @720
@720 = @720 + 1
If @720 < 606, "erase_surfaces"
RedrawAll
@705 = 2
Return

// Until the buttons are let go: the click that closed the screen ends
// here, not in what lies beneath, and the one that switched the screen
// mode, which finds the buttons anew and sees a held one as pressed again,
// does not flip the switch back.
:release
Wait 1
KeyJump 0x30030, 1, "release"
Return

// Slider @710 (item 0 to 3) whose value is @711: while the left button is
// held on its track the value follows the mouse, 2 pixels a step, and @712
// tells that it changed. @713 says it is held; @718 and @719 gather that
// one was held and one changed.
:slider
@712 = 0
MenuCtrl 713, 0, 4112, @710, 84, 0, 99
@713 = @713 & 1
If @713 == 0, "slider_done"
@718 = 1
MenuCtrl 714, 0, 4112, @710, 85, 0, 99
@714 = (@714 - 10) / 2
If @714 < 0, "slider_low"
If @714 > 100, "slider_high"
Jump "slider_value"
:slider_low
@714 = 0
Jump "slider_value"
:slider_high
@714 = 100
:slider_value
If @714 == @711, "slider_done"
@711 = @714
@712 = 1
@719 = 1
:slider_done
Return

// The bar of slider @710 at value @711.
:bar
@715 = 606 + @710
If2 @711 == 0
  CShow @715, 0
Else
  CSrc @715, 0, 0, @711 * 2, 20
  CShow @715, 1
EndIf
Return

:switch_looks
If2 @704
  MenuCtrl -1, 0, 4112, 4, 74, 0x2000000, 1
Else
  MenuCtrl -1, 0, 4112, 4, 74, 0x2000000, 2
EndIf
Return

// The settings from the global save, or the sample's own.
:load
IGblValGet 741, 70, 1
If2 @741 == 1
  IGblValGet 700, 71, 4
Else
  @700 = 52
  @701 = 100
  @702 = 100
  @703 = 100
EndIf
IGblFlgGet 704, 21
Return

:store
@741 = 1
IGblValSet 70, 741, 1
IGblValSet 71, 700, 4
Return

:apply_all
Call "apply_text"
CfgCtrl 0xFF00, 32, @701
CfgCtrl 0xFF00, 33, @702
CfgCtrl 0xFF00, 34, @703
Return

// The text speed is the wait for read and unread pages alike; auto turns a
// page a second and a half after its text, as the engine starts; the other
// settings keep what they were last set to (registers 15 to 22 hold them).
:apply_text
@740 = 100 - @700
CfgCtrl 0xFF00, 18, @740, 1500, @17, @18, @740, 1500, @21, @22
Return

:switch_cells
CellI 0, 0, 60, 28, 0, 0
CellI 60, 0, 60, 28, 0, 0
CellI 0, 0, 0, 0, 0, 0

:close_cells
CellI 0, 0, 120, 36, 0, 0
CellI 120, 0, 120, 36, 0, 0
CellI 0, 0, 0, 0, 0, 0
