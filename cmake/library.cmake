# orvane_library(NAME DIR [LINK ...]): a static library of every .cpp below DIR (tests excluded),
# with DIR's parent or DIR itself on the include path as INCLUDE says.
function(orvane_library name)
  cmake_parse_arguments(ARG "" "SOURCES;INCLUDE" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_SOURCES}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(sources)
    add_library(${name} STATIC ${sources})
    orvane_precompile(${name})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${ARG_INCLUDE})
  target_link_libraries(${name} ${scope} ${ARG_LINK})
endfunction()

# Each test of a test program has its own time limit (tests/time_limit); ctest's limit on a whole
# program or shard only catches what that one misses.
set(ORVANE_TEST_PROGRAM_TIMEOUT 1800) # seconds

# orvane_tests(NAME DIR [SHARDS N] LINK ...): one GoogleTest executable of every *_test.cpp below
# DIR, run by ctest as one test, or as N shards that ctest may run side by side.
function(orvane_tests name)
  cmake_parse_arguments(ARG "" "SOURCES;SHARDS" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_SOURCES}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/time_limit/main.cpp)
  orvane_precompile(${name} TESTS)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} orvane_testing GTest::gmock)
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ORVANE_TEST_PROGRAM_TIMEOUT}
      ENVIRONMENT "ORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name})
    set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT ${ORVANE_TEST_PROGRAM_TIMEOUT} ENVIRONMENT
      "ORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# orvane_embed_text(TARGET INPUT SYMBOL NAMESPACE): compiles the text of INPUT into TARGET as
# `const char NAMESPACE::SYMBOL[]`, regenerated whenever INPUT changes.
function(orvane_embed_text target input symbol namespace)
  set(output ${CMAKE_BINARY_DIR}/generated/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -DNAMESPACE=${namespace} -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding ${input}")
  target_sources(${target} PRIVATE ${output})
endfunction()
