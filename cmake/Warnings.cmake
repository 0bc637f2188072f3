# Warnings for our own targets only; third-party headers come in as system headers.
function(courtside_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(COURTSIDE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
