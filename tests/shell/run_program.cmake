# Runs the real program on a game made here, on SDL's dummy drivers, and
# checks its exit status: -DPROGRAM, -DWORK, -DSCRIPT (empty: no start
# script), -DSTATUS. Optional: -DSTDERR, a regular expression the whole of
# stderr must match; -DARGUMENT in place of the game folder; -DVIDEO and
# -DAUDIO, SDL drivers in place of dummy (none: no driver asked for, and no
# sound server named); -DDISPLAY_NAME, a display to open with no video
# driver asked for; -DUNTIL_A_LINE=1, close the game by SIGTERM once it has
# written to stderr.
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
if(DEFINED DISPLAY_NAME)
  set(ENV{DISPLAY} ${DISPLAY_NAME})
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{SDL_VIDEODRIVER})
else()
  set(ENV{SDL_VIDEODRIVER} ${VIDEO})
endif()
if(AUDIO STREQUAL "none")
  unset(ENV{SDL_AUDIODRIVER})
  unset(ENV{PULSE_SERVER})
  unset(ENV{PIPEWIRE_REMOTE})
else()
  set(ENV{SDL_AUDIODRIVER} ${AUDIO})
endif()
set(ENV{XDG_RUNTIME_DIR} ${WORK})
unset(ENV{EMAKI_LOG})
set(command ${PROGRAM} ${ARGUMENT})
if(UNTIL_A_LINE)
  # A game that runs on is asked to close once it has said its line, however
  # long a busy machine takes to get there (at most 50 s).
  set(said ${WORK}.stderr)
  execute_process(
    COMMAND sh -c "\"$0\" \"$1\" 2>\"$2\" & p=$!; i=0; while [ ! -s \"$2\" ] && [ $i -lt 500 ]; do sleep 0.1; i=$((i+1)); done; kill -TERM $p; wait $p"
            ${PROGRAM} ${ARGUMENT} ${said}
    RESULT_VARIABLE status TIMEOUT 60)
  file(READ ${said} errors)
  file(REMOVE ${said})
else()
  execute_process(COMMAND ${command} RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
endif()
file(REMOVE_RECURSE ${WORK})
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; stderr:\n${errors}")
endif()
if(DEFINED STDERR AND NOT errors MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr was:\n${errors}\nexpected to match:\n${STDERR}")
endif()
