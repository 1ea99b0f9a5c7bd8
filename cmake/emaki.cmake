# A test build's program can be told to commit a named fault
# (seams/fault_switch.h); the release build has no such switch.
if(EMAKI_TESTS)
  add_compile_definitions(EMAKI_FAULTS)
endif()

# One static library per source folder. Sources are every .cpp in the folder,
# so parallel work on one area never has to edit a shared list; files named
# after EXCLUDE belong to a smaller target of their own in that folder.
function(emaki_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${dir}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# One test program per tests/ folder, run as one CTest test, or as
# EMAKI_SHARDS_<name> CTest tests of one part each (GoogleTest's sharding)
# where the program's cases play whole games and would run long in one.
function(emaki_test_suite name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} emaki_test_support GTest::gtest GTest::gtest_main)
  set(environment "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  if(NOT DEFINED EMAKI_SHARDS_${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${EMAKI_SHARDS_${name}} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_part_${shard} COMMAND ${name})
    set_tests_properties(${name}_part_${shard} PROPERTIES ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${EMAKI_SHARDS_${name}};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
