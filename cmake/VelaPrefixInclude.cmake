# The installed include prefix in a build tree: BINARY_DIR/include/VelaMemo is a link to src/, so
# #include "VelaMemo/control/VelaMemo.h" works in the build as it does against an installed package.
# Sets VELA_PREFIX_INCLUDE_DIR to the folder to put on the include path.
function(vela_prefix_include_dir source_root binary_dir)
  set(dir ${binary_dir}/include)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${source_root}/src ${dir}/VelaMemo SYMBOLIC)
  set(VELA_PREFIX_INCLUDE_DIR ${dir} PARENT_SCOPE)
endfunction()
