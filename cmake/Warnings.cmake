# One set of flags for every target: the same bytes on every build and machine.
add_compile_options(-ffp-contract=off)
add_compile_options(-Wall -Wextra)
# Fatal in the project's own builds (every preset turns this on), so a new warning stops the change that brings it;
# a plain configure leaves it off, so that another compiler or a packager's flags cannot fail a build over a warning.
option(QM_WARNINGS_AS_ERRORS "Make every compiler warning an error (every preset turns this on)" OFF)
if(QM_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's optimiser-driven false positives stay warnings.
    add_compile_options(-Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=restrict)
  endif()
endif()
