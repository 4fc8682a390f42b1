# Checks that every source the sanitizer build compiles in a batch also compiles alone, as the release build (and
# `make run`) compiles it: in a batch, a source that leaves out an include it needs, or leans on a neighbour's
# declarations, compiles because a source before it supplied them.
# Run as: cmake -DSOURCE_DIR=<root> -DBUILD_DIR=<build tree> -DCOMPILER=<c++> [-DJOBS=<n>]
#               [-DSHARD=<i> -DSHARDS=<n>] [-DLAUNCHER=<launcher words joined by |>] -P check_alone.cmake
# Each source a batch of the compile database includes is parsed and checked (-fsyntax-only) with that batch's
# options, by the build's own compiler, through its compiler cache; a source the build compiles alone is passed
# over. It names every file with errors, with the compiler's error lines; tests/check_alone_selftest.cmake shows
# it finding a planted one. The reading of the database, the runs and the report are
# tests/compile_check_support.cmake's.

if(NOT COMPILER OR NOT EXISTS "${COMPILER}")
  message(FATAL_ERROR "No compiler at '${COMPILER}': pass the build's C++ compiler as -DCOMPILER.")
endif()
set(QM_CHECK_COMPILER "${COMPILER}")
set(QM_CHECK_FLAGS "")
set(QM_CHECK_BATCHES ALONE)
set(QM_CHECK_LEFT_OUT "")
include(${CMAKE_CURRENT_LIST_DIR}/compile_check_support.cmake)
qm_compile_check()
qm_check_verdict("do not compile alone, as the release build compiles them" "of the build's batches compile alone with")
