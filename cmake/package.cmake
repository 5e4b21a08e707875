# What lets a host's build find an installation, wherever it has been put: a CMake package, with
# the imported target vxcam::vxcamera_native_modules, and a pkg-config file.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vxcamera_native_modules)
install(EXPORT vxcamera_native_modules NAMESPACE vxcam:: DESTINATION ${package_dir}
  FILE vxcamera_native_modulesTargets.cmake)
file(CONFIGURE OUTPUT vxcamera_native_modulesConfig.cmake
  CONTENT "include(\"\${CMAKE_CURRENT_LIST_DIR}/vxcamera_native_modulesTargets.cmake\")\n" @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(vxcamera_native_modulesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vxcamera_native_modulesConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vxcamera_native_modulesConfigVersion.cmake
  DESTINATION ${package_dir})

# The file's own folder leads back to the prefix.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH prefix_from_pkgconfig /${pkgconfig_dir} /)
string(REGEX REPLACE "/$" "" prefix_from_pkgconfig ${prefix_from_pkgconfig})
configure_file(cmake/vxcamera_native_modules.pc.in vxcamera_native_modules.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vxcamera_native_modules.pc DESTINATION ${pkgconfig_dir})
