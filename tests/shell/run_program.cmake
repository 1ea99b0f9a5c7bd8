# Runs the real program on a game made here, on SDL's dummy drivers, and
# checks its exit status: -DPROGRAM, -DWORK, -DSCRIPT (empty: no start
# script), -DSTATUS. Optional: -DSTDERR, a regular expression the whole of
# stderr must match; -DARGUMENT in place of the game folder; -DVIDEO and
# -DAUDIO, SDL drivers in place of dummy; -DLOCKED=1, another process holds
# the instance lock while the program starts.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(SCRIPT)
  file(MAKE_DIRECTORY ${WORK}/Script)
  file(WRITE ${WORK}/Script/_system.qbs "${SCRIPT}")
endif()
if(NOT DEFINED ARGUMENT)
  set(ARGUMENT ${WORK})
endif()
if(NOT VIDEO)
  set(VIDEO dummy)
endif()
if(NOT AUDIO)
  set(AUDIO dummy)
endif()
set(ENV{SDL_VIDEODRIVER} ${VIDEO})
set(ENV{SDL_AUDIODRIVER} ${AUDIO})
set(ENV{XDG_RUNTIME_DIR} ${WORK})
unset(ENV{EMAKI_LOG})
set(command ${PROGRAM} ${ARGUMENT})
if(LOCKED)
  # flock(1) holds the lock on its own open file while the program runs.
  find_program(FLOCK flock REQUIRED)
  set(command ${FLOCK} ${WORK}/TARNVEL_GAMES_CLASS.lock ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
file(REMOVE_RECURSE ${WORK})
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; stderr:\n${errors}")
endif()
if(DEFINED STDERR AND NOT errors MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr was:\n${errors}\nexpected to match:\n${STDERR}")
endif()
