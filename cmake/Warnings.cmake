# One set of flags for every target: the same bytes on every build and machine.
add_compile_options(-ffp-contract=off)
add_compile_options(-Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12's optimiser-driven false positives stay warnings.
  add_compile_options(-Wno-error=maybe-uninitialized -Wno-error=stringop-overflow
                      -Wno-error=array-bounds -Wno-error=restrict)
endif()
