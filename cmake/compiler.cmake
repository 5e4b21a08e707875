# Compiler settings shared by every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

find_program(CCACHE ccache)
if(CCACHE)
  # Relative paths let checkouts in different folders share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_package(Threads REQUIRED)

add_compile_options(
  -Wall -Wextra -Wshadow -Werror -Wno-psabi -Wno-missing-field-initializers
  # Every machine must produce the same bytes, so no fused multiply-add.
  -ffp-contract=off -fno-math-errno -fno-trapping-math
  "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>")

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Clang flags what GCC 12's own library uses inside std::stable_sort.
  add_compile_options(-Wno-deprecated-declarations)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # A file past 2 GiB is opened, measured and written as any other: off_t and the calls that take
  # it are 64-bit. No public header names a type whose size this changes, so a host built without
  # it sees the same records.
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  # 128-bit vectors with the integer operations that NEON has.
  add_compile_options(-march=x86-64-v2)
endif()

if(VXCAM_SANITIZE)
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=${VXCAM_SANITIZE}
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VXCAM_SANITIZE})
endif()
if(VXCAM_SANITIZE MATCHES fuzzer)
  # Tracing every comparison of every pixel would slow the fuzzers tenfold and teach them nothing.
  add_compile_options(-fno-sanitize-coverage=trace-cmp,stack-depth,indirect-calls)
endif()
