# GoogleTest is built from Debian's sources, so that it matches each target and sanitizer.
set(GOOGLETEST_ROOT /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")

add_library(gtest STATIC EXCLUDE_FROM_ALL
  ${GOOGLETEST_ROOT}/src/gtest-all.cc ${GOOGLETEST_ROOT}/src/gtest_main.cc)
target_include_directories(gtest SYSTEM PUBLIC ${GOOGLETEST_ROOT}/include PRIVATE ${GOOGLETEST_ROOT})
target_compile_options(gtest PRIVATE -w -O1)
target_link_libraries(gtest PUBLIC Threads::Threads)
