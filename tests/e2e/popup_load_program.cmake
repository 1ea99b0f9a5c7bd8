# The real program on SDL's dummy drivers: a page begun with the cursor-hide
# word 0x1000000 is saved, then menu 1 (not modal) opens over another word
# and the save is loaded while it stands open; the loaded page closes menu 1
# and keeps its word in global value 7, which must be 0x1000000 (0x1800000
# would hold every page end). Through slot 1, saved by a first start of the
# program and loaded by a second, and through a rewind entry, stored and
# loaded in one start. -DPROGRAM, -DWORK.
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDG_RUNTIME_DIR} ${WORK})

set(menu "ExCmdCtrl -1, 1, 1, 0, 0x80000000, 0
ExCmdCtrl -1, 1, 1, 1, 20, -1, 300, 0, 0, 20, 20, 0, 0, 100, 100, 0, 100
")
set(open "ExCmdCtrl -1, 19, -1, 16, 0x101\nWait 2\n")
set(close "ExCmdCtrl -1, 19, -1, 16, 0x100\nWait 2\n")

# Global value `n` of the global save, little-endian, as eight hex digits.
function(global_value out n)
  math(EXPR offset "3680 + 4 * ${n}")
  file(READ ${WORK}/KZ7V_gbl.dat bytes OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" word "${bytes}")
  set(${out} ${word} PARENT_SCOPE)
endfunction()

set(failures "")
foreach(slot 1 0x800000)
  foreach(word 0x2000000 0x1800000)
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK}/Script)
    if(slot STREQUAL "1")
      # The first start saves and ends; the second goes to :resume.
      set(first "IFileChk 1, 300\nIf @301 \"resume\"\n")
      set(saved "GameEnd 0\nWait 100\n:resume\n")
      set(runs 1 2)
    else()
      set(first "")
      set(saved "")
      set(runs 1)
    endif()
    file(WRITE ${WORK}/Script/_system.qbs ":start
ILoadGbl
SMake 20, 20, 20, 0
${menu}${first}CurHideSet 0x1000000
IPageStart 5, 0
If @2500 \"resumed\"
ISave ${slot}
${saved}CurHideSet ${word}
${open}@2500 = 1
ILoad ${slot}
Wait 100000
:resumed
${close}CurHideGet 200
IGblValSet 7, 200, 1
GameEnd 0
Wait 100
")
    foreach(run ${runs})
      execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status TIMEOUT 60)
      if(NOT status EQUAL 32)
        message(FATAL_ERROR "slot ${slot}, word ${word}, run ${run}: exit status ${status}")
      endif()
    endforeach()
    global_value(loaded 7)
    message(STATUS "slot ${slot}, menu opened over ${word}: 0x${loaded} on the loaded page after the close")
    if(NOT loaded STREQUAL "01000000")
      list(APPEND failures "slot ${slot}, menu opened over ${word}: 0x${loaded} on the loaded page, expected 0x01000000")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
