# Checks that the sources the fuzz build compiles also compile with clang at that build's warning level: GCC
# builds the suite, clang the fuzz targets, and an error only clang reports (a missing override, a hidden
# overload, a C++20 rule clang 14 lacks) would otherwise show only when someone builds the fuzz targets.
# Run as: cmake -DSOURCE_DIR=<root> -DBUILD_DIR=<build tree> [-DCLANG=<clang++>] [-DJOBS=<n>]
#               [-DSHARD=<i> -DSHARDS=<n>] [-DLAUNCHER=<launcher words joined by |>] -P check_clang.cmake
# The sources and their include paths, definitions and warning options come from the build's compile database;
# tests/ and bench/ are left out (the fuzz build compiles neither); a batch the build wrote is checked whole, as the
# build compiles it. A warning option clang does not know (GCC's own) is passed over. It names every file with
# errors, with clang's error lines; tests/check_clang_selftest.cmake shows it finding a planted one. The reading of
# the database, the runs and the report are tests/compile_check_support.cmake's.

if(NOT CLANG)
  find_program(CLANG NAMES clang++-14 clang++)
endif()
if(NOT CLANG OR NOT EXISTS "${CLANG}")
  message(FATAL_ERROR "clang++ was not found, so the sources cannot be checked with it: install it with "
                      "scripts/install-deps.sh (the Debian package clang).")
endif()
set(QM_CHECK_COMPILER "${CLANG}")
set(QM_CHECK_FLAGS -Wno-unknown-warning-option)
set(QM_CHECK_BATCHES WHOLE)
set(QM_CHECK_LEFT_OUT "^(tests|bench)/")
include(${CMAKE_CURRENT_LIST_DIR}/compile_check_support.cmake)
qm_compile_check()
qm_check_verdict("have errors under clang (${CLANG}), which builds the fuzz targets" "of the fuzz build compile with")
