# Compiler cache, linker and warnings shared by every target.
find_program(CCACHE ccache)
if(CCACHE)
  # ccache takes a source compiled against a precompiled header only when told to ignore the
  # header's defines and time macros; the header itself is part of what it hashes.
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# LLVM's linker, for its speed. Not mold 1.10 (Debian 12's): it writes zero-length unwind entries
# over the cold parts of functions, which can turn a thrown exception into std::terminate.
find_program(LLD ld.lld)
if(LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)

# The fuzz targets: every library instrumented for coverage-guided fuzzing under the address and
# undefined-behaviour sanitizers. Built with clang in a tree of their own; the usual warnings stay
# the g++ trees' to enforce.
option(ORVANE_FUZZ "Build the fuzz targets (clang only)" OFF)
if(ORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all -g1)
  add_link_options(-fsanitize=address,undefined)
else()
  add_compile_options(-Werror)
endif()

set(ORVANE_SANITIZE "" CACHE STRING "Sanitizers to build with: address;undefined or thread")
if(ORVANE_SANITIZE)
  list(JOIN ORVANE_SANITIZE "," sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # The vptr check stays recoverable because only recoverable checks honour a suppression file,
  # and WebKit's engine (built without RTTI) needs one; halt_on_error still stops on a report.
  if("undefined" IN_LIST ORVANE_SANITIZE)
    add_compile_options(-fsanitize-recover=vptr)
  endif()
  add_link_options(-fsanitize=${sanitizers})
  # Line tables are all the sanitizers' reports need; this follows the build type's -g, so it wins.
  add_compile_options(-g1)
endif()
