# Installation: headers, libraries, the CMake package (find_package(VelaMemo)) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velamemo
  FILES_MATCHING PATTERN "*.h")

set(vela_install_targets velamemo_core)
if(VELA_WITH_QT)
  list(APPEND vela_install_targets velamemo_qt)
endif()
install(TARGETS ${vela_install_targets} EXPORT VelaMemoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT VelaMemoTargets NAMESPACE VelaMemo:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VelaMemo)

set(VELA_CONFIG_WITH_QT ${VELA_WITH_QT})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelaMemoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VelaMemoConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VelaMemo)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelaMemoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelaMemoConfig.cmake ${PROJECT_BINARY_DIR}/VelaMemoConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VelaMemo)

# The pkg-config file finds the prefix from its own place, so an installed tree can be moved.  A static
# core needs the libraries it uses on every link line; a shared one only privately.
set(VELA_PC_REQUIRES "zlib libpng")
if(PCRE2_16_LIBRARY AND PCRE2_INCLUDE_DIR)
  string(APPEND VELA_PC_REQUIRES " libpcre2-16")
endif()
if(BUILD_SHARED_LIBS)
  set(VELA_PC_REQUIRES_FIELD "Requires.private")
else()
  set(VELA_PC_REQUIRES_FIELD "Requires")
endif()
file(RELATIVE_PATH VELA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/velamemo.pc.in ${PROJECT_BINARY_DIR}/velamemo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velamemo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
