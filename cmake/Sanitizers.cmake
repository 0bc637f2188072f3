if(COURTSIDE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC's vptr check rejects valid calls through member-function selectors of classes
  # whose Ref base is not the first base (ApplicationHost's restart observer): it checks
  # the this-adjusted pointer against the selector's class. Clang accepts the same calls.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-sanitize=vptr)
  endif()
endif()
