# Installation: headers under include/VelaMemo/, libraries with their SONAME, the CMake package
# (find_package(VelaMemo)) and a pkg-config file.  Components: VelaMemo_Development (headers, package
# configuration) and VelaMemo_Libraries (the libraries of the kind built, their targets and .pc file);
# VelaMemo_OtherKind, installed only on request, holds the other kind with its own targets and .pc file.
include(CMakePackageConfigHelpers)
set(VELA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VelaMemo)

# The headers go under the VelaMemo/ prefix; their includes of one another are written in the
# prefixed form as they are installed, so only PREFIX/include goes on a consumer's include path.
install(CODE "set(VELA_HEADER_SOURCE \"${PROJECT_SOURCE_DIR}/src\")
  set(VELA_HEADER_DEST \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/VelaMemo\")"
  COMPONENT VelaMemo_Development)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/VelaInstallHeaders.cmake COMPONENT VelaMemo_Development)

set(vela_install_targets velamemo_core)
if(VELA_WITH_QT)
  list(APPEND vela_install_targets velamemo_qt)
endif()
install(TARGETS ${vela_install_targets} EXPORT VelaMemoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT VelaMemo_Libraries
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT VelaMemo_Libraries NAMELINK_COMPONENT VelaMemo_Libraries
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT VelaMemo_Libraries)
# Each kind has a targets file of its own, so one prefix may hold both (VelaMemoConfig.cmake chooses).
install(EXPORT VelaMemoTargets FILE VelaMemoTargets-${VELA_MAIN_KIND}.cmake NAMESPACE VelaMemo::
  DESTINATION ${VELA_CMAKE_DIR} COMPONENT VelaMemo_Libraries)

set(VELA_CONFIG_WITH_QT ${VELA_WITH_QT})
set(VELA_CONFIG_WITH_PCRE2 OFF)
if(TARGET PkgConfig::VelaMemo_PCRE2)
  set(VELA_CONFIG_WITH_PCRE2 ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelaMemoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VelaMemoConfig.cmake INSTALL_DESTINATION ${VELA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelaMemoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelaMemoConfig.cmake ${PROJECT_BINARY_DIR}/VelaMemoConfigVersion.cmake
  DESTINATION ${VELA_CMAKE_DIR} COMPONENT VelaMemo_Development)

# The pkg-config file finds the prefix from its own place, so an installed tree can be moved.  A static
# library needs the libraries it uses on every link line; a shared one only privately.  The flags
# carry the C++ standard the headers need.
set(VELA_PC_REQUIRES "zlib libpng")
if(TARGET PkgConfig::VelaMemo_PCRE2)
  string(APPEND VELA_PC_REQUIRES " libpcre2-16")
endif()
file(RELATIVE_PATH VELA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
function(vela_pkg_config_files dir shared)
  if(shared)
    set(VELA_PC_REQUIRES_FIELD "Requires.private")
  else()
    set(VELA_PC_REQUIRES_FIELD "Requires")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/velamemo.pc.in ${dir}/velamemo.pc @ONLY)
  if(VELA_WITH_QT)
    set(VELA_PC_QT_REQUIRES "velamemo Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/velamemo-qt.pc.in ${dir}/velamemo-qt.pc @ONLY)
  endif()
endfunction()
if(BUILD_SHARED_LIBS)
  vela_pkg_config_files(${PROJECT_BINARY_DIR} ON)
  vela_pkg_config_files(${PROJECT_BINARY_DIR}/other-kind OFF)
else()
  vela_pkg_config_files(${PROJECT_BINARY_DIR} OFF)
  vela_pkg_config_files(${PROJECT_BINARY_DIR}/other-kind ON)
endif()
set(vela_pc_files velamemo.pc)
if(VELA_WITH_QT)
  list(APPEND vela_pc_files velamemo-qt.pc)
endif()
list(TRANSFORM vela_pc_files PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE main_pc)
list(TRANSFORM vela_pc_files PREPEND ${PROJECT_BINARY_DIR}/other-kind/ OUTPUT_VARIABLE other_pc)
install(FILES ${main_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT VelaMemo_Libraries)

if(TARGET velamemo_core_other)
  set(vela_other_targets velamemo_core_other)
  if(TARGET velamemo_qt_other)
    list(APPEND vela_other_targets velamemo_qt_other)
  endif()
  install(TARGETS ${vela_other_targets} EXPORT VelaMemoOtherTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT VelaMemo_OtherKind EXCLUDE_FROM_ALL
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT VelaMemo_OtherKind EXCLUDE_FROM_ALL
    NAMELINK_COMPONENT VelaMemo_OtherKind)
  install(EXPORT VelaMemoOtherTargets FILE VelaMemoTargets-${VELA_OTHER_KIND}.cmake NAMESPACE VelaMemo::
    DESTINATION ${VELA_CMAKE_DIR} COMPONENT VelaMemo_OtherKind EXCLUDE_FROM_ALL)
  install(FILES ${other_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT VelaMemo_OtherKind EXCLUDE_FROM_ALL)
endif()
