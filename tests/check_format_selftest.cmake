# Runs the formatting check over tests/data/format, a small tree with one unformatted file among formatted ones
# and unformatted files in the folders the check skips, and once more without clang-format. Fails unless the check
# fails both times, names the planted file, names none of the others and says when clang-format is missing.
# Run as: cmake -DSOURCE_DIR=<root> -P check_format_selftest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_selftest_support.cmake)
set(check ${SOURCE_DIR}/tests/check_format.cmake)
set(fixture ${SOURCE_DIR}/tests/data/format)
set(failures "")

qm_run_check(${check} ${fixture} result report)
qm_expect_check(failures "the fixture tree" "${result}" "${report}"
  REPORTS "1 of 2 files are not formatted" "core/badly_formatted.cpp"
  NOT_REPORTS "core/well_formatted.h" "build/generated.cpp" "tests/data/fixture.cpp")

qm_run_check(${check} ${fixture} result report -DCLANG_FORMAT=${fixture}/no-such-clang-format)
qm_expect_check(failures "without clang-format" "${result}" "${report}"
  REPORTS "clang-format was not found" "scripts/install-deps.sh")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The formatting check missed its self-test:\n${text}")
endif()
message(STATUS "Formatting check self-test: the planted file named, the skipped folders skipped")
