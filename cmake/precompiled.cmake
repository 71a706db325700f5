# Precompiled headers: the third-party and standard headers that most sources include, parsed
# once per target instead of once per source. Only outside headers go in, so a source that
# forgets one of the program's own includes still fails to build.
option(ORVANE_PRECOMPILE_HEADERS "Precompile the common headers of each library and test program" ON)

set(orvane_common_headers
  <boost/json.hpp> <boost/describe.hpp> <boost/mp11.hpp> <fmt/format.h>
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <string_view> <thread> <utility> <variant> <vector>)
set(orvane_test_headers ${orvane_common_headers} <gmock/gmock.h> <gtest/gtest.h>)

# orvane_precompile(TARGET [TESTS]): gives TARGET the common headers, and GoogleTest's as well
# for a test program or test helper library.
function(orvane_precompile target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(NOT ORVANE_PRECOMPILE_HEADERS)
    return()
  endif()
  # GCC 12 takes its own string copies, inlined from a precompiled header, for reads and writes
  # out of bounds; the address sanitizer checks the real ones.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread
                                             -Wno-stringop-overflow)
  endif()
  if(ARG_TESTS)
    target_precompile_headers(${target} PRIVATE ${orvane_test_headers})
  else()
    target_precompile_headers(${target} PRIVATE ${orvane_common_headers})
  endif()
endfunction()
