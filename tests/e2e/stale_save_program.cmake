# The real program on SDL's dummy drivers, started twice on one game with
# the script edited in between: the first run saves slot 1 on page 5; the
# script then gets statements before its page, so the saved page statement
# offset falls on another statement. The second run finds slot 1 empty, its
# load does nothing, and the first read of the slot says why in one line. What
# the second run saw is read from the global save's values. -DPROGRAM, -DWORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Script)
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDG_RUNTIME_DIR} ${WORK})
unset(ENV{EMAKI_LOG})

file(WRITE ${WORK}/Script/_system.qbs ":start
Wait 5
IPageStart 5, 0
Wait 5
ISave 1
GameEnd 0
Wait 100
")
execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 32 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "saving run: exit status ${status}; stderr:\n${errors}")
endif()

# The edit: the same page further down, compiled again as a game maker
# does it.
file(WRITE ${WORK}/Script/_system.qbs ":start
ILoadGbl
IFileChk 1, 300
IFileChk 1, 300
ILoadReg 320, 1, 0, 1
IFileChk 2, 310
IFileChk 2, 310
IFileChk 1, 300
IGblValSet 6, 301, 1
@2500 = 7
ILoad 1
Wait 10
IGblValSet 7, 2500, 1
GameEnd 0
Wait 100
IPageStart 5, 0
@2500 = 99
Wait 100000
")
file(WRITE ${WORK}/Save/KZ7V_s02.dat "not a save")
execute_process(COMMAND ${QBSC} -o ${WORK}/ScrBin/_system.qbx ${WORK}/Script/_system.qbs RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qbsc: exit status ${status}")
endif()
execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
# Each slot's refusal is said once, however often the slot is read.
set(refused "Save 'Save.KZ7V_s01.dat' refused: the script _system.qbs changed since the save\n")
set(short "Save 'Save.KZ7V_s02.dat' refused: not 226836 bytes\n")
if(NOT status EQUAL 32 OR NOT errors MATCHES "^${refused}${short}$")
  message(FATAL_ERROR "loading run: exit status ${status}; stderr:\n${errors}")
endif()

# A global value as the little-endian hex of its four bytes.
function(check_value index want)
  math(EXPR offset "3680 + 4 * ${index}")
  file(READ ${WORK}/KZ7V_gbl.dat got OFFSET ${offset} LIMIT 4 HEX)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "global value ${index}: ${got}, expected ${want}")
  endif()
endfunction()
check_value(6 00000000)  # slot 1's month: an empty slot
check_value(7 07000000)  # register 2500 as the script set it: nothing was loaded
file(REMOVE_RECURSE ${WORK})
