# A folder is a target: it is built from the sources it holds, and USES lists what it may include.

# Adds every folder below the given ones that has a CMakeLists.txt.
function(vxcam_add_folders)
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
    foreach(list IN LISTS lists)
      cmake_path(GET list PARENT_PATH folder)
      add_subdirectory(${folder})
    endforeach()
  endforeach()
endfunction()

# vxcam_library(NAME [USES target...] [SOURCES file...]): a static library outside the product.
function(vxcam_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;SOURCES")
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  add_library(${name} STATIC ${sources} ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${arg_USES})
endfunction()

# vxcam_component(NAME [USES target...] [SOURCES file...]): a piece of the shared library.
function(vxcam_component name)
  vxcam_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VXCAM_COMPONENTS ${name})
endfunction()

# vxcam_test(NAME [THREADED] [USES target...]): one program from the folder's tests. THREADED
# programs also run under ThreadSanitizer.
function(vxcam_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "THREADED" "" "USES")
  if(VXCAM_SANITIZE STREQUAL "thread" AND NOT arg_THREADED)
    set(excluded EXCLUDE_FROM_ALL)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS *.cpp *.c)
  add_executable(${name} ${excluded} ${sources})
  target_compile_options(${name} PRIVATE -O1)
  target_link_libraries(${name} PRIVATE ${arg_USES} test_support)
  if(NOT excluded)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
endfunction()
