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

# Names, for the layering test, the targets whose headers a target includes without linking their
# code, or the folders of headers that lie beside targets.
function(vxcam_headers name)
  set_property(TARGET ${name} APPEND PROPERTY VXCAM_HEADERS ${ARGN})
endfunction()

# vxcam_library(NAME [USES target...] [HEADERS target-or-folder...] [SOURCES file...]): a static
# library outside the product.
function(vxcam_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;HEADERS;SOURCES")
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  add_library(${name} STATIC ${sources} ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${arg_USES})
  vxcam_headers(${name} ${arg_HEADERS})
endfunction()

# vxcam_component(NAME [USES target...] [SOURCES file...]): a piece of the shared library.
function(vxcam_component name)
  vxcam_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VXCAM_COMPONENTS ${name})
endfunction()

# vxcam_models(NAME): the tables of a folder of models/, compiled into the code that includes them.
function(vxcam_models name)
  add_library(${name} INTERFACE)
endfunction()

# vxcam_test(NAME [THREADED] [LIMIT SECONDS] [USES target...]): one program from the folder's
# tests. THREADED programs also run under ThreadSanitizer. LIMIT, 60 where it is not given, is how
# long ctest lets the program run in any build: some four times what it takes in the slowest of
# them (ThreadSanitizer's or ARMv7's under qemu, as a rule) on a busy machine, so that a hang shows
# within minutes.
function(vxcam_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "THREADED" "LIMIT" "USES")
  if(NOT arg_LIMIT)
    set(arg_LIMIT 60)
  endif()
  if(VXCAM_SANITIZE STREQUAL "thread" AND NOT arg_THREADED)
    set(excluded EXCLUDE_FROM_ALL)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS *.cpp *.c)
  add_executable(${name} ${excluded} ${sources})
  target_compile_options(${name} PRIVATE -O1)
  target_link_libraries(${name} PRIVATE ${arg_USES} test_support)
  if(NOT excluded)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_LIMIT})
  endif()
endfunction()

# Writes FILE with a line for each target of the build: its name, kind, folder, sources, the targets
# that it links, those that it passes on to its users, and those whose headers alone it includes.
function(vxcam_write_targets file)
  set(folders ${PROJECT_SOURCE_DIR})
  set(lines "")
  while(folders)
    list(POP_FRONT folders folder)
    get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
    get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    list(APPEND folders ${subfolders})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      set(fields ${target} ${type} ${folder})
      foreach(property SOURCES LINK_LIBRARIES INTERFACE_LINK_LIBRARIES VXCAM_HEADERS)
        get_target_property(names ${target} ${property})
        if(NOT names)
          set(names "")
        endif()
        list(JOIN names " " names)
        list(APPEND fields "${names}")
      endforeach()
      list(JOIN fields "\t" line)
      string(APPEND lines "${line}\n")
    endforeach()
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()
