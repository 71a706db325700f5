# Every program and shared library is checked as it is linked: a zero-length unwind entry at the
# address of a real function (scripts/unwind_tables.py) could turn a thrown exception into
# std::terminate, so such a link fails the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(orvane_unwind_check "${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/unwind_tables.py <TARGET>")
foreach(language C CXX)
  foreach(rule LINK_EXECUTABLE CREATE_SHARED_LIBRARY)
    set(CMAKE_${language}_${rule} "${CMAKE_${language}_${rule}} && ${orvane_unwind_check}")
  endforeach()
endforeach()
