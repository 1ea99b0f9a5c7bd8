# The sample tools from the command line: a second run of sample_assets
# writes the very bytes the build packed, and fpkpack refuses an entry name
# past 12 characters without touching its output or leaving a temporary
# file, naming every such file at once. -DSAMPLE_ASSETS, -DFPKPACK, -DBUILT (the build's asset folder), -DWORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${SAMPLE_ASSETS} ${WORK}/again RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sample_assets exit status ${status}")
endif()
file(GLOB built RELATIVE ${BUILT} ${BUILT}/*)
file(GLOB again RELATIVE ${WORK}/again ${WORK}/again/*)
if(NOT built STREQUAL again)
  message(FATAL_ERROR "files differ: built [${built}], again [${again}]")
endif()
foreach(name ${built})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT}/${name} ${WORK}/again/${name}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name} came out different the second time")
  endif()
endforeach()

file(WRITE ${WORK}/short.txt "short")
file(WRITE ${WORK}/thirteen.txtx "thirteen")
file(WRITE ${WORK}/fourteen.txtxx "fourteen")
file(WRITE ${WORK}/out.fpk "before")
execute_process(COMMAND ${FPKPACK} -o ${WORK}/out.fpk -p Graph/ ${WORK}/short.txt ${WORK}/thirteen.txtx
                        ${WORK}/fourteen.txtxx RESULT_VARIABLE status ERROR_VARIABLE message)
file(READ ${WORK}/out.fpk kept)
file(GLOB leftovers ${WORK}/out.fpk?*)
if(status EQUAL 0 OR NOT kept STREQUAL "before" OR leftovers OR NOT message MATCHES "thirteen.txtx"
   OR NOT message MATCHES "fourteen.txtxx")
  message(FATAL_ERROR "fpkpack took a 13-character name: status ${status}, output '${kept}', left ${leftovers}")
endif()
file(REMOVE_RECURSE ${WORK})
