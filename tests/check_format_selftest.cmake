# Runs the formatting check over tests/data/format, a small tree with one unformatted file among formatted ones
# and unformatted files in the folders the check skips, and once more without clang-format. Fails unless the check
# fails both times, names the planted file, names none of the others and says when clang-format is missing.
# Run as: cmake -DSOURCE_DIR=<root> -P check_format_selftest.cmake
set(fixture ${SOURCE_DIR}/tests/data/format)
set(failures "")

# Runs the check over the fixture with the extra arguments; leaves its exit code and output in result and report.
function(qm_run_format_check)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} ${ARGN} -P ${SOURCE_DIR}/tests/check_format.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake folds long messages: join the lines again before looking for the texts.
  string(REGEX REPLACE "\n  +" " " text "${out}${err}")
  set(result ${code} PARENT_SCOPE)
  set(report "${text}" PARENT_SCOPE)
endfunction()

# Records a failure for each expected text the report lacks and each unwanted text it holds.
function(qm_expect_report row)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NAMES;NOT_NAMES")
  if(result EQUAL 0)
    list(APPEND failures "${row}: the check passed")
  endif()
  foreach(text IN LISTS arg_NAMES)
    string(FIND "${report}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND failures "${row}: not reported: ${text}")
    endif()
  endforeach()
  foreach(text IN LISTS arg_NOT_NAMES)
    string(FIND "${report}" "${text}" at)
    if(NOT at EQUAL -1)
      list(APPEND failures "${row}: reported although formatted or skipped: ${text}")
    endif()
  endforeach()
  if(failures)
    list(APPEND failures "  its report: ${report}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

qm_run_format_check()
qm_expect_report("the fixture tree"
  NAMES "1 of 2 files are not formatted" "core/badly_formatted.cpp"
  NOT_NAMES "core/well_formatted.h" "build/generated.cpp" "tests/data/fixture.cpp")

qm_run_format_check(-DCLANG_FORMAT=${fixture}/no-such-clang-format)
qm_expect_report("without clang-format" NAMES "clang-format was not found" "scripts/install-deps.sh")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The formatting check missed its self-test:\n${text}")
endif()
message(STATUS "Formatting check self-test: the planted file named, the skipped folders skipped")
