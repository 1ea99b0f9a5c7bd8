# The real program on SDL's dummy drivers, started twice on one game per
# case: the first run sets the cursor-hide word to 0x1000000, opens and
# closes popup menus out of their opening order, begins page 5 and saves
# slot 1 there, closes what is still open and keeps the cursor-hide word in
# global value 6; the second loads slot 1 and keeps the loaded page's word
# in global value 7. Both must be 0x1000000: a byte 2 left set holds every
# page end for good. -DPROGRAM, -DWORK.
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{XDG_RUNTIME_DIR} ${WORK})

# Menu `menu` of no items with flags `flags` and frame object `object`.
function(define out menu flags object)
  set(${out} "${${out}}ExCmdCtrl -1, 1, ${menu}, 0, ${flags}, 0
ExCmdCtrl -1, 1, ${menu}, 1, 20, -1, ${object}, 0, 0, 20, 20, 0, 0, 100, 100, 0, 100
" PARENT_SCOPE)
endfunction()
# Request `op` of menu `menu`, carried out by the runner.
function(request out menu op)
  math(EXPR word "(${menu} << 8) | ${op}")
  set(${out} "${${out}}ExCmdCtrl -1, 19, -1, 16, ${word}
Wait 2
" PARENT_SCOPE)
endfunction()

# Global value `n` of the global save, little-endian, as eight hex digits.
function(global_value out n)
  math(EXPR offset "3680 + 4 * ${n}")
  file(READ ${WORK}/KZ7V_gbl.dat bytes OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" word "${bytes}")
  set(${out} ${word} PARENT_SCOPE)
endfunction()

set(row1_why "1, 2 opened, 1 closed while 2 is open")
set(row1_before "")
define(row1_before 1 0x80000000 300)
define(row1_before 2 0x80000000 310)
request(row1_before 1 1)
request(row1_before 2 1)
request(row1_before 1 0)
set(row1_after "")
request(row1_after 2 0)

set(row2_why "5, then 0 over it, 240 on 0")
set(row2_before "")
define(row2_before 5 0x80000000 300)
define(row2_before 0 0x02000000 310)
request(row2_before 5 1)
request(row2_before 0 1)
request(row2_before 0 240)
set(row2_after "")

set(failures "")
foreach(row row1 row2)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/Script)
  file(WRITE ${WORK}/Script/_system.qbs ":start
ILoadGbl
SMake 20, 20, 20, 0
IFileChk 1, 300
If @301 \"resume\"
CurHideSet 0x1000000
${${row}_before}IPageStart 5, 0
If @2500 \"resumed\"
ISave 1
${${row}_after}CurHideGet 200
IGblValSet 6, 200, 1
GameEnd 0
Wait 100
:resume
@2500 = 1
ILoad 1
Wait 100000
:resumed
CurHideGet 200
IGblValSet 7, 200, 1
GameEnd 0
Wait 100
")
  foreach(run 1 2)
    execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status TIMEOUT 60)
    if(NOT status EQUAL 32)
      message(FATAL_ERROR "${${row}_why}, run ${run}: exit status ${status}")
    endif()
  endforeach()
  global_value(live 6)
  global_value(loaded 7)
  message(STATUS "${${row}_why}: 0x${live} once every menu closed, 0x${loaded} on the loaded page")
  if(NOT live STREQUAL "01000000" OR NOT loaded STREQUAL "01000000")
    list(APPEND failures "${${row}_why}: 0x${live} live and 0x${loaded} loaded, expected 0x01000000 both")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
