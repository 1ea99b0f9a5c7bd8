# The committed command reference must be what qbsc writes for this table,
# and qbsc writes none while a row lacks its operand names.
# -DQBSC=... -DREFERENCE=docs/commands.md -DWORK=dir
execute_process(COMMAND ${QBSC} --reference OUTPUT_FILE ${WORK}/commands.md ERROR_VARIABLE why RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qbsc --reference failed: ${status}\n${why}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE} ${WORK}/commands.md RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "docs/commands.md does not match the command table; run scripts/update-command-reference")
endif()
