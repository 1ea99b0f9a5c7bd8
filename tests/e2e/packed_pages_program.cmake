# The real program on SDL's dummy drivers, on one game laid out two ways:
# with its source in Script/, and shipped as a maker packs it, the script
# compiled by qbsc into KZ7V_Sys.fpk with no Script/ folder. Page 6
# continues page 5 and is left out of the backlog's own entries by nothing
# but its flags in the page table. Each layout is started twice: the first
# run replays page 5 from the backlog (on into page 6), rewinds from page 6
# and saves slot 1 there; the second loads slot 1. Both layouts must find
# the same pages: the replays, page 6's flags, and the rewind and the load
# back at page 5's start. What each run saw is read from the global save's
# values. -DPROGRAM, -DQBSC, -DFPKPACK, -DWORK.
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDG_RUNTIME_DIR} ${WORK})
unset(ENV{EMAKI_LOG})

# Registers from 2000 on are not kept in a save, so they count across a
# rewind within a run: 2101 the replays of page 5, 2102 every pass of page
# 5 (played or replayed), 2103 the replays of page 6.
set(script ":start
ILoadGbl
IFileSet 0, \"_system.qbs\"
IPageInit
IFileChk 1, 300
If @301 \"second\"
:pages
IPageStart 5, 0
IHistChk 2100
@2101 = @2101 + @2100
@2102 = @2102 + 1
IPageEnd 0, 0
IPageStart 6, 1
IHistChk 2100
@2103 = @2103 + @2100
ISave 0x800000
ISave 1
IPageEnd 0, 0
If @2500 \"loaded\"
If @2110 \"rewound\"
@2110 = 1
IHistCntGet 2120
IHistGet 1, 2121, 2122
IGblValSet 0, 2120, 1
IGblValSet 1, 2122, 1
IHistGet 0, 2121, 2122
IMsgDisp @2121, 0
ILoad 0x800000
Wait 100000
:rewound
IGblValSet 2, 2101, 3
GameEnd 0
Wait 100
:second
@2500 = 1
ILoad 1
Wait 100000
:loaded
IGblValSet 5, 2102, 1
GameEnd 0
Wait 100
")

# A global value as the little-endian hex of its four bytes.
function(check_value layout index want)
  math(EXPR offset "3680 + 4 * ${index}")
  file(READ ${WORK}/game/KZ7V_gbl.dat got OFFSET ${offset} LIMIT 4 HEX)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${layout}: global value ${index}: ${got}, expected ${want}")
  endif()
endfunction()

foreach(layout sources packed)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/game ${WORK}/build)
  if(layout STREQUAL "sources")
    file(MAKE_DIRECTORY ${WORK}/game/Script)
    file(WRITE ${WORK}/game/Script/_system.qbs "${script}")
  else()
    file(WRITE ${WORK}/build/_system.qbs "${script}")
    execute_process(COMMAND ${QBSC} -o ${WORK}/build/_system.qbx ${WORK}/build/_system.qbs RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "qbsc: exit status ${status}")
    endif()
    execute_process(COMMAND ${FPKPACK} -o ${WORK}/game/KZ7V_Sys.fpk -p ScrBin/ ${WORK}/build/_system.qbx
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "fpkpack: exit status ${status}")
    endif()
  endif()
  foreach(run 1 2)
    execute_process(COMMAND ${PROGRAM} ${WORK}/game RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
    if(NOT status EQUAL 32 OR NOT errors STREQUAL "")
      message(FATAL_ERROR "${layout}, run ${run}: exit status ${status}; stderr:\n${errors}")
    endif()
  endforeach()
  if(layout STREQUAL "packed" AND EXISTS ${WORK}/game/Script)
    message(FATAL_ERROR "packed: the game has a Script folder")
  endif()
  check_value(${layout} 0 02000000)  # two pages in the history
  check_value(${layout} 1 01000000)  # page 6's flags: a continuation page
  check_value(${layout} 2 01000000)  # page 5 replayed once from the backlog
  check_value(${layout} 3 03000000)  # page 5: played, replayed, played again after the rewind
  check_value(${layout} 4 01000000)  # page 6 replayed as page 5's continuation
  check_value(${layout} 5 01000000)  # the load resumed at page 5's start
endforeach()
file(REMOVE_RECURSE ${WORK})
