// The configuration screen, over the title.
:run
Return
