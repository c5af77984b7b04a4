# Compiler settings shared by every target of the tree.
if(VELA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Our own code builds without warnings at -Wall -Wextra.
function(vela_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
