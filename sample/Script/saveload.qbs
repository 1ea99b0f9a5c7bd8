// The save and load screens.
:save
Return
:load
Return
