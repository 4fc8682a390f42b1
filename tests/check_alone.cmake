# Checks that every source the build compiles also compiles alone and with clang:
# - alone, as the release build (and `make run`) compiles it: in a batch of the sanitizer build, a source that
#   leaves out an include it needs, or leans on a neighbour's declarations, compiles because a source before it
#   supplied them;
# - with clang at the build's warning level: GCC builds the suite and clang the fuzz targets, and an error only
#   clang reports (a missing override, a hidden overload, a C++20 rule clang 14 lacks) would otherwise show only
#   when someone builds the fuzz targets.
# One pass does both: each source is parsed once, alone, by clang (-fsyntax-only), which reads the same library
# headers as GCC; what only GCC reports, the build's own compile reports.
# Run as: cmake -DSOURCE_DIR=<root> -DBUILD_DIR=<build tree> [-DCLANG=<clang++>] [-DJOBS=<n>]
#               [-DSHARD=<i> -DSHARDS=<n>] [-DLAUNCHER=<launcher words joined by |>] -P check_alone.cmake
# The sources and their include paths, definitions and warning options come from the build's compile database; a
# warning option clang does not know (GCC's own) is passed over. It names every file with errors, with clang's error
# lines; tests/check_alone_selftest.cmake shows it finding planted ones. The reading of the database, the runs and
# the report are tests/compile_check_support.cmake's.

if(NOT CLANG)
  find_program(CLANG NAMES clang++-14 clang++)
endif()
if(NOT CLANG OR NOT EXISTS "${CLANG}")
  message(FATAL_ERROR "clang++ was not found, so the sources cannot be checked with it: install it with "
                      "scripts/install-deps.sh (the Debian package clang).")
endif()
set(QM_CHECK_COMPILER "${CLANG}")
set(QM_CHECK_FLAGS -Wno-unknown-warning-option)
include(${CMAKE_CURRENT_LIST_DIR}/compile_check_support.cmake)
qm_compile_check()
qm_check_verdict("do not compile alone with clang (${CLANG}), which builds the fuzz targets" "compile alone with")
