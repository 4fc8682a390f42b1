# What the self-tests of the tree checks share: running a check over a fixture tree and matching its report.
# include() it from a self-test script.

# Runs the check script over the fixture tree with the extra arguments; leaves its exit code in <result_var> and
# its output, with CMake's folded message lines joined again, in <report_var>.
function(qm_run_check script fixture result_var report_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} ${ARGN} -P ${script}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "\n  +" " " text "${out}${err}")
  set(${result_var} ${code} PARENT_SCOPE)
  set(${report_var} "${text}" PARENT_SCOPE)
endfunction()

# Appends to the list <failures_var> what is wrong with a check's run, under the row's name: a check that passed
# (with PASSES: one that failed), each text under REPORTS the report lacks, and each under NOT_REPORTS it holds.
function(qm_expect_check failures_var row result report)
  cmake_parse_arguments(PARSE_ARGV 4 arg "PASSES" "" "REPORTS;NOT_REPORTS")
  set(found "")
  if(arg_PASSES AND NOT result EQUAL 0)
    list(APPEND found "${row}: the check failed")
  elseif(NOT arg_PASSES AND result EQUAL 0)
    list(APPEND found "${row}: the check passed")
  endif()
  foreach(text IN LISTS arg_REPORTS)
    string(FIND "${report}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND found "${row}: not reported: ${text}")
    endif()
  endforeach()
  foreach(text IN LISTS arg_NOT_REPORTS)
    string(FIND "${report}" "${text}" at)
    if(NOT at EQUAL -1)
      list(APPEND found "${row}: reported although it should not be: ${text}")
    endif()
  endforeach()
  if(found)
    list(APPEND found "  ${row}: the check's report: ${report}")
  endif()
  set(${failures_var} ${${failures_var}} ${found} PARENT_SCOPE)
endfunction()
