// The opening movie, before the title.
:opening
Return
