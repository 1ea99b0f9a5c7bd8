# Runs the real program on a game made here, on SDL's dummy drivers, and
# checks its exit status: -DPROGRAM, -DWORK, -DSCRIPT (empty: no start
# script), -DSTATUS.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(SCRIPT)
  file(MAKE_DIRECTORY ${WORK}/Script)
  file(WRITE ${WORK}/Script/_system.qbs "${SCRIPT}")
endif()
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDG_RUNTIME_DIR} ${WORK})
execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status TIMEOUT 60)
file(REMOVE_RECURSE ${WORK})
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
