function(varokett_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # GCC 12 reports false overflows, aliasing and uninitialised reads inside inlined
    # standard-library and JSON code at -O2/-O3; they stay warnings, not errors. Clang
    # builds only the libFuzzer program, where what it reports beyond GCC stays a warning.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-error=stringop-overflow -Wno-error=restrict -Wno-error=maybe-uninitialized>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-error>)
endfunction()
