// The opening movie, before the title: two seconds of a sun rising over a
// hill, centred on the black screen, until its end or a click.
// @600: 1 while it plays, 2 once it is closed (the tests read it).
:opening
@600 = 1
MovieS 0, 0, "opening", -1, 240, 180, 320, 240, 1, 0
:playing
MovieS 128, 0, "", 601
If @601 == 0, "over"
KeyJump 0x10, 0, "over"
Wait 1
Jump "playing"
:over
MovieS 1, 0
@600 = 2
Return
