# Warnings for our own targets only; third-party headers come in as system headers.
# The stricter set catches silent narrowing, sign mix-ups, hidden names and C casts;
# COURTSIDE_WERROR (on in scripts/test) makes any of them fail the build.
function(courtside_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Woverloaded-virtual>)
  if(COURTSIDE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
