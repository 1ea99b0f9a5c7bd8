# The real program on SDL's dummy drivers, started twice on one game: the
# first run saves slot 1 in the middle of a page and ends; the second loads
# slot 1, is back at the page's start with the page's registers, and ends.
# The read mark, the flag and the resumed register are then read from the
# global save's plain tables. -DPROGRAM, -DWORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Script)
file(WRITE ${WORK}/Script/_system.qbs ":start
ILoadGbl
IFileChk 1, 300
If @301 \"resume\"
@100 = 11
IGblFlgSet 40, 1
Wait 70
IPageStart 5, 0
If @2500 \"resumed\"
Wait 5
ISave 1
@100 = 999
IPageEnd 0, 0
GameEnd 0
Wait 100
:resume
@2500 = 1
ILoad 1
Wait 100000
:resumed
IGblValSet 6, 100, 1
GameEnd 0
Wait 100
")
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDG_RUNTIME_DIR} ${WORK})

function(check_size path size)
  file(SIZE ${path} got)
  if(NOT got EQUAL size)
    message(FATAL_ERROR "${path}: ${got} bytes, expected ${size}")
  endif()
endfunction()
# A byte of the global save as two hex digits.
function(check_byte offset want)
  file(READ ${WORK}/KZ7V_gbl.dat got OFFSET ${offset} LIMIT 1 HEX)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "global save byte ${offset}: ${got}, expected ${want}")
  endif()
endfunction()

foreach(run 1 2)
  execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 32)
    message(FATAL_ERROR "run ${run}: exit status ${status}")
  endif()
  check_size(${WORK}/Save/KZ7V_s01.dat 226836)
  check_size(${WORK}/KZ7V_gbl.dat 6880)
endforeach()
check_byte(28 20)     # page 5 read
check_byte(3285 01)   # flag 40
check_byte(3704 0b)   # value 6: register 100 as the page began
file(REMOVE_RECURSE ${WORK})
