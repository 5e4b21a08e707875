# The folder device/ of the build stands for the device's root: stand-ins, battery, dump folders.
set(VXCAM_DEVICE_ROOT ${CMAKE_BINARY_DIR}/device)

file(WRITE ${VXCAM_DEVICE_ROOT}/sys/class/power_supply/battery/capacity "100\n")
file(MAKE_DIRECTORY ${VXCAM_DEVICE_ROOT}/data/misc/camera ${VXCAM_DEVICE_ROOT}/data/ardebug
                    ${VXCAM_DEVICE_ROOT}/system/etc)

# Off the device, an installed library takes the folder along, without the dumps that lie in it.
if(NOT VXCAM_ANDROID)
  install(DIRECTORY ${VXCAM_DEVICE_ROOT} TYPE LIB PATTERN *.yuv EXCLUDE PATTERN *.dump EXCLUDE)
  set_target_properties(vxcamera_native_modules PROPERTIES INSTALL_RPATH $ORIGIN/device/system/lib)
endif()

# Whatever runs a module may open a stand-in.
add_custom_target(device_root)
add_dependencies(framework_core device_root)

# vxcam_standin(PATH [USES target...] [HEADERS target...] [SOURCES file...]): builds the folder's
# sources, or the given ones, into the library that the device has at PATH. The target of
# /system/lib/libNAME.so is NAME, so a module that links against it says USES NAME, here as on the
# device. HEADERS names the module whose header declares the library, which it cannot link since
# that module links it, and the targets whose inline functions it uses.
function(vxcam_standin path)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;HEADERS;SOURCES")
  if(NOT arg_SOURCES)
    file(GLOB arg_SOURCES CONFIGURE_DEPENDS *.cpp)
  endif()
  cmake_path(GET path PARENT_PATH folder)
  string(REGEX REPLACE "^.*/lib([^/]+)\\.so$" "\\1" name ${path})

  add_library(${name} SHARED ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VXCAM_DEVICE_ROOT}${folder})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE ${arg_USES})
  vxcam_headers(${name} ${arg_HEADERS})
  add_dependencies(device_root ${name})
  if(VXCAM_SANITIZE MATCHES fuzzer)
    # libFuzzer cannot forget the counters of a library that has been closed.
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()
