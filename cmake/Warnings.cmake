function(varokett_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # GCC 12 reports false overflows in inlined std::vector copies at -O3.
    -Wno-error=stringop-overflow)
endfunction()
