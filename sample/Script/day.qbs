// One day of the simulation after the story: the calendar, the day's
// events and the map screen.
:run
Return
