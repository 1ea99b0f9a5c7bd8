# Joins a starter's _system.qbs from its language's head (the table of
# what the game uses), the shared shell and the language's words, byte for
# byte: the words of the Japanese starter are Shift-JIS.
#   cmake -DOUT=file "-DPARTS=head|shell|words" -P join.cmake
string(REPLACE "|" ";" parts "${PARTS}")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not join ${PARTS}")
endif()
