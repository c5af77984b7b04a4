# The library targets: what a consumer of VelaMemo::core and VelaMemo::qt gets, and how they are linked.

include(${CMAKE_CURRENT_LIST_DIR}/VelaPrefixInclude.cmake)
vela_prefix_include_dir(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})

# PCRE2 (16-bit) through pkg-config, so that neither the build nor the installed package names a
# library path of this machine.
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VelaMemo_PCRE2 IMPORTED_TARGET libpcre2-16)
endif()

# The kind of library the build makes (BUILD_SHARED_LIBS) and the other one.
if(BUILD_SHARED_LIBS)
  set(VELA_MAIN_KIND shared)
  set(VELA_OTHER_KIND static)
else()
  set(VELA_MAIN_KIND static)
  set(VELA_OTHER_KIND shared)
endif()

# The usage requirements every library target carries: its headers (only under the VelaMemo/ prefix,
# as an installed package offers them), C++20 and threads.
function(vela_library_usage target)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${VELA_PREFIX_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()

# One library of the given kind (STATIC or SHARED) from an object library.  A shared library gets a
# SONAME of the major version and must resolve every symbol at its own link.  Symbols keep the
# default visibility: the public classes carry no export annotation, and a consumer reaches the whole
# class hierarchy (virtual tables, type information for dynamic_cast, the components' registry).
function(vela_link_library name kind export_name objects)
  add_library(${name} ${kind} $<TARGET_OBJECTS:${objects}>)
  vela_library_usage(${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  string(REPLACE "_objects" "" output ${objects})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${output})
  if(kind STREQUAL "SHARED")
    # The Qt library finds the core beside itself wherever the prefix is.
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
    if(NOT VELA_SANITIZE AND NOT VELA_TSAN)
      target_link_options(${name} PRIVATE LINKER:--no-undefined)
    endif()
  endif()
  if(objects STREQUAL "velamemo_core_objects")
    target_link_libraries(${name} PRIVATE PNG::PNG ZLIB::ZLIB)
    if(TARGET PkgConfig::VelaMemo_PCRE2)
      target_link_libraries(${name} PRIVATE PkgConfig::VelaMemo_PCRE2)
    endif()
  else()
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
  endif()
endfunction()

# NAME (velamemo_core or velamemo_qt) of the kind BUILD_SHARED_LIBS asks for, with the alias
# VelaMemo::EXPORT_NAME; and NAME_other of the other kind, in build/other-kind/, which the install
# test installs into a second prefix to check both kinds without compiling the library twice.
function(vela_add_library name export_name objects)
  string(TOUPPER ${VELA_MAIN_KIND} kind)
  string(TOUPPER ${VELA_OTHER_KIND} other)
  vela_link_library(${name} ${kind} ${export_name} ${objects})
  add_library(VelaMemo::${export_name} ALIAS ${name})
  if(VELA_BUILD_TESTS AND NOT VELA_SANITIZE AND NOT VELA_TSAN)
    vela_link_library(${name}_other ${other} ${export_name} ${objects})
    set_target_properties(${name}_other PROPERTIES
      ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/other-kind
      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/other-kind)
    if(name STREQUAL "velamemo_qt")
      target_link_libraries(${name}_other PUBLIC velamemo_core_other)
    endif()
  endif()
  if(name STREQUAL "velamemo_qt")
    target_link_libraries(${name} PUBLIC velamemo_core)
  endif()
endfunction()
