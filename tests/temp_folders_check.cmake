# Runs a test program with its own empty temporary folder (TMPDIR) and
# fails when anything is left in it afterwards: -DPROGRAM, -DWORK and
# -DARGS (a ;-list of its arguments).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{TMPDIR} ${WORK})
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
file(GLOB left RELATIVE ${WORK} ${WORK}/*)
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}; stderr:\n${errors}")
endif()
if(left)
  message(FATAL_ERROR "left in the temporary folder: ${left}")
endif()
