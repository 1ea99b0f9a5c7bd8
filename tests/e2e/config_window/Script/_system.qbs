// A configuration screen run by a control window: a music volume slider
// (click the track, or the minus and plus buttons) and an on/off switch
// that keeps its state in global value 50.
// Registers: @50 1 once the window is up, @100 the volume applied, @101 the
// switch; @60 = 1 asks for the demo (the window's thread moves the mouse onto
// the switch and clicks it by scripted input), which sets @61 when done.
:start
// The start-up's catch-up burst first.
Wait 70
SMake 1, 800, 600, 0
SFillR 1, 0, 0, 800, 600, 0xFF203050
CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0
CShow 0, 1
// The panel: the window's own object.
SMake 2, 440, 200, 0
SFillR 2, 0, 0, 440, 200, 0xFF808080
CMake 1, 2, 0, 0, 440, 200, 180, 200, 0, 1
CShow 1, 1
// The slider's track, its white bar (not an item) and the two step buttons.
SMake 3, 200, 20, 0
SFillR 3, 0, 0, 200, 20, 0xFF404040
CMake 2, 3, 0, 0, 200, 20, 300, 250, 0, 2
SMake 4, 200, 20, 0
SFillR 4, 0, 0, 200, 20, 0xFFFFFFFF
CMake 3, 4, 0, 0, 120, 20, 300, 250, 0, 3
CShow 3, 1
SMake 5, 30, 20, 0
SFillR 5, 0, 0, 30, 20, 0xFFC03030
CMake 4, 5, 0, 0, 30, 20, 260, 250, 0, 2
SMake 6, 30, 20, 0
SFillR 6, 0, 0, 30, 20, 0xFF30C030
CMake 5, 6, 0, 0, 30, 20, 510, 250, 0, 2
// The switch: cell 0 off (grey), cell 1 on (yellow).
SMake 7, 120, 30, 0
SFillR 7, 0, 0, 60, 30, 0xFF505050
SFillR 7, 60, 0, 60, 30, 0xFFFFD000
CellTSet 7, "cells"
CMake 6, 7, 0, 0, 60, 30, 300, 320, 0, 2

// Window 0 shows its items' cells. Item 0 the track takes the mouse
// position (0x800); items 1 (plus) and 2 (minus) step the track's value
// (word 80, 60 at first) through its record (0x8000000, linked item 0);
// item 3 the switch.
MenuCtrl -1, 0, 0, 1, 0x1000003, 1, 0, 0, 0, 0
MenuCtrl -1, 0, 4096, 0, 2, 0x1000803, 2, 60, 0, 0, 0
MenuCtrl -1, 0, 4096, 1, 2, 0x9000003, 5, 0, 0, 0, 0
MenuCtrl -1, 0, 4096, 2, 2, 0x9000003, 4, 0, 0, 0, 0
MenuCtrl -1, 0, 4096, 3, 2, 0x1000003, 6, 0, 0, 0, 0
// Binding 4 (the decide button, word 387) pressed under the mouse: decide,
// raise to 100, lower to 0, decide.
MenuCtrl -1, 0, 4113, 0, 387, 4, 0x1010001, 0, 0, 0
MenuCtrl -1, 0, 4113, 1, 387, 4, 0x1010014, 100, 0, 0
MenuCtrl -1, 0, 4113, 2, 387, 4, 0x1010013, 0, 0, 0
MenuCtrl -1, 0, 4113, 3, 387, 4, 0x1010001, 0, 0, 0
// The switch's looks: lit level 2 (flags 0x2000000) rows 4 and 5 show cell 1.
MenuCtrl -1, 0, 4112, 3, 110, 7, 0
MenuCtrl -1, 0, 4113, 3, 239, 1, 1
MenuCtrl -1, 0, 4113, 3, 271, 1, 1
MenuCtrl -1, 0, 3, 0, "demo"

@100 = 60
BgmMVol 60, 60
IGblValGet 101, 50, 1
If2 @101
  MenuCtrl -1, 0, 4112, 3, 74, 0x2000000, 1
EndIf
@50 = 1

:loop
If2 @60 == 1
  @60 = 0
  MenuCtrl -1, 0, 16, 75, 0x800000, 1
EndIf
MenuCtrl 110, 0, 4112, 0, 84, 0, 99
If2 @110 & 1
  MenuCtrl 111, 0, 4112, 0, 85, 0, 99
  @111 = @111 / 2
  MenuCtrl -1, 0, 4112, 0, 80, @111, 0
EndIf
MenuCtrl 112, 0, 4112, 0, 80, 0, 99
If2 @112 != @100
  @100 = @112
  BgmMVol @100, @100
  If2 @100 == 0
    CShow 3, 0
  Else
    @114 = @100 * 2
    CSrc 3, 0, 0, @114, 20
    CShow 3, 1
  EndIf
EndIf
MenuCtrl 113, 0, 4112, 3, 84, 0, 99
If2 @113 & 1
  @101 = 1 - @101
  IGblValSet 50, 101, 1
  If2 @101
    MenuCtrl -1, 0, 4112, 3, 74, 0x2000000, 1
  Else
    MenuCtrl -1, 0, 4112, 3, 74, 0x2000000, 2
  EndIf
EndIf
Wait 1
Jump "loop"

:demo
MenuCtrl -1, 0, 8192, 1, 1
MenuCtrl -1, 0, 8208, 1, 330, 335, 10
MenuCtrl -1, 0, 8210
// A click: pressed after a tick, held two ticks.
MenuCtrl -1, 0, 8224, 7, -1, 0x10, 2, 1, 2, 0, 0, 0, 0
MenuCtrl -1, 0, 8226
MenuCtrl -1, 0, 8192, 0, 0
@61 = 1
:idle
Wait 1000
Jump "idle"

:cells
CellI 0, 0, 60, 30, 0, 0
CellI 60, 0, 60, 30, 0, 0
CellI 0, 0, 0, 0, 0, 0
