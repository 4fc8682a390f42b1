# How the compile check (check_alone.cmake) reads the build and runs the compiler: each source of the build's
# compile database, a source a batch includes as well as one compiled alone, compiled alone with -fsyntax-only by
# a process of its own through the build's compiler cache, and the files with errors named with the compiler's
# error lines. include() it from the check after setting:
#   QM_CHECK_COMPILER  the compiler to run
#   QM_CHECK_FLAGS     options added to each compile line's own
# and the variables the check takes on its command line: SOURCE_DIR, BUILD_DIR, JOBS (1), SHARD and SHARDS (every
# SHARDS-th source from the SHARD-th, 0-based, so that ctest spreads a check over the cores), LAUNCHER (the compiler
# cache's words joined by |). Sources under build/ (written by the build) are left out. qm_compile_check() then
# leaves the files with errors in QM_CHECK_NAMED, the compiler's error lines in QM_CHECK_REPORTED, the number of
# runs that failed in QM_CHECK_FAILED_RUNS, and the number of sources checked in this share and in all in
# QM_CHECK_CHECKED and QM_CHECK_COUNT.

file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR)
if(NOT JOBS)
  set(JOBS 1)
endif()
if(NOT SHARDS)
  set(SHARD 0)
  set(SHARDS 1)
endif()
string(REPLACE "|" ";" QM_CHECK_LAUNCHER "${LAUNCHER}")
set(QM_CHECK_DATABASE "${BUILD_DIR}/compile_commands.json")
if(NOT EXISTS "${QM_CHECK_DATABASE}")
  message(FATAL_ERROR "No compile database at ${QM_CHECK_DATABASE}: configure the build with "
                      "CMAKE_EXPORT_COMPILE_COMMANDS")
endif()

# The options of a compile line that decide what a source means and how strictly it is checked.
function(qm_check_options command out)
  separate_arguments(words UNIX_COMMAND "${command}")
  set(kept "")
  set(take_next OFF)
  foreach(word IN LISTS words)
    if(take_next)
      list(APPEND kept "${word}")
      set(take_next OFF)
    elseif(word STREQUAL "-isystem" OR word STREQUAL "-include")
      list(APPEND kept "${word}")
      set(take_next ON)
    elseif(word MATCHES "^-(I|D|U|W|std=|isystem)")
      list(APPEND kept "${word}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# The C++ sources of a database entry under SOURCE_DIR, but for those under build/. A C source (a test's plug-in)
# is the C compiler's, which the build runs on it alone.
function(qm_check_kept paths out)
  set(kept "")
  foreach(path IN LISTS paths)
    cmake_path(IS_PREFIX SOURCE_DIR "${path}" NORMALIZE inside)
    if(inside)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
      if(NOT relative MATCHES "^build/" AND relative MATCHES "\\.cpp$")
        list(APPEND kept "${path}")
      endif()
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# Notes one compile of Source with Options, once for each source: a source compiled into several targets (a test
# support file, with each test program's definitions) is checked with the options of the first. The key names the
# source by its path in the tree, so that a clone elsewhere writes the same compile lines. A macro: it counts in its
# caller's variables.
macro(qm_check_note source options)
  file(RELATIVE_PATH key "${SOURCE_DIR}" "${source}")
  string(MD5 key "${key}")
  if(NOT DEFINED "QM_SEEN_${key}")
    set("QM_SEEN_${key}" ON)
    math(EXPR mine "${units} % ${SHARDS}")
    math(EXPR units "${units} + 1")
    math(EXPR QM_CHECK_COUNT "${QM_CHECK_COUNT} + 1")
    if(mine EQUAL SHARD)
      set("QM_SOURCE_${listed}" ${options} "${source}")
      set("QM_DEPENDENCY_${listed}" "${key}")
      math(EXPR listed "${listed} + 1")
      math(EXPR QM_CHECK_CHECKED "${QM_CHECK_CHECKED} + 1")
    endif()
  endif()
endmacro()

# Runs the check; see the top of this file for what it leaves.
macro(qm_compile_check)
  # CMake writes each entry's keys one a line, "command" before "file"; the values are JSON strings.
  file(STRINGS "${QM_CHECK_DATABASE}" lines REGEX "^[ \t]*\"(command|file)\"[ \t]*:")
  set(command "")
  set(units 0)
  set(listed 0)
  set(QM_CHECK_COUNT 0)
  set(QM_CHECK_CHECKED 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*\"command\"[ \t]*:[ \t]*\"(.*)\",?[ \t]*$")
      set(command "${CMAKE_MATCH_1}")
      string(REPLACE "\\\"" "\"" command "${command}")
      string(REPLACE "\\\\" "\\" command "${command}")
      continue()
    endif()
    if(NOT line MATCHES "\"file\"[ \t]*:[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    cmake_path(SET entry NORMALIZE "${CMAKE_MATCH_1}")
    qm_check_options("${command}" options)
    cmake_path(IS_PREFIX BUILD_DIR "${entry}" NORMALIZE batch)
    if(batch AND EXISTS "${entry}")
      # A file the build wrote that includes sources (a batch): each of them is checked alone, as the release
      # build compiles it, so that one leaning on a neighbour's includes or declarations fails here.
      file(STRINGS "${entry}" sources REGEX "^#include \"[^\"]+\\.cpp\"")
      list(TRANSFORM sources REPLACE "^#include \"([^\"]+)\"" "${SOURCE_DIR}/\\1")
    else()
      set(sources "${entry}")
    endif()
    qm_check_kept("${sources}" kept)
    foreach(source IN LISTS kept)
      qm_check_note("${source}" "${options}")
    endforeach()
  endforeach()
  if(QM_CHECK_COUNT EQUAL 0)
    message(FATAL_ERROR "The compile database names no source under ${SOURCE_DIR} to check: nothing was checked.")
  endif()

  # Each compile writes the headers it read, which is what lets the compiler cache take a miss without running the
  # preprocessor first (its depend mode): on a cold cache that first run costs about a fifth of a parse.
  set(QM_CHECK_DEPENDENCIES "${BUILD_DIR}/compile_check")
  file(MAKE_DIRECTORY "${QM_CHECK_DEPENDENCIES}")
  set(errors "")
  set(QM_CHECK_FAILED_RUNS 0)
  set(first 0)
  while(first LESS listed)
    set(commands "")
    math(EXPR last "${first} + ${JOBS} - 1")
    if(last GREATER_EQUAL listed)
      math(EXPR last "${listed} - 1")
    endif()
    foreach(index RANGE ${first} ${last})
      list(APPEND commands COMMAND ${QM_CHECK_LAUNCHER} ${QM_CHECK_COMPILER} -fsyntax-only ${QM_CHECK_FLAGS}
           -MD -MF "${QM_CHECK_DEPENDENCIES}/${QM_DEPENDENCY_${index}}.d" ${QM_SOURCE_${index}})
    endforeach()
    execute_process(${commands} WORKING_DIRECTORY "${BUILD_DIR}" RESULTS_VARIABLE results OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    foreach(result IN LISTS results)
      if(NOT result EQUAL 0)
        math(EXPR QM_CHECK_FAILED_RUNS "${QM_CHECK_FAILED_RUNS} + 1")
      endif()
    endforeach()
    string(APPEND errors "${err}")
    math(EXPR first "${last} + 1")
  endwhile()
  set(QM_CHECK_ERRORS "${errors}")

  # The error lines (and the include lines before them), with the paths below SOURCE_DIR made relative, and the
  # files the errors name. The compiler cache hands the compiler the paths relative to the build tree.
  cmake_path(RELATIVE_PATH SOURCE_DIR BASE_DIRECTORY "${BUILD_DIR}" OUTPUT_VARIABLE up)
  string(REPLACE "\n" ";" error_lines "${errors}")
  set(QM_CHECK_REPORTED "")
  set(QM_CHECK_NAMED "")
  foreach(line IN LISTS error_lines)
    # An error in a header comes after the lines naming the source that included it.
    if(line MATCHES "^In file included from ")
      qm_check_short_paths("${line}" line)
      list(APPEND QM_CHECK_REPORTED "${line}")
      continue()
    endif()
    if(NOT line MATCHES "^([^:]+):[0-9]+:[0-9]+: (fatal )?error: ")
      continue()
    endif()
    set(file "${CMAKE_MATCH_1}")
    qm_check_short_paths("${line}" line)
    list(APPEND QM_CHECK_REPORTED "${line}")
    qm_check_short_paths("${file}" file)
    list(APPEND QM_CHECK_NAMED "${file}")
  endforeach()
  list(REMOVE_DUPLICATES QM_CHECK_NAMED)
endmacro()

function(qm_check_short_paths text out)
  string(REPLACE "${SOURCE_DIR}/" "" text "${text}")
  if(up AND NOT up STREQUAL ".")
    string(REPLACE "${up}/" "" text "${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Ends the check: fails naming the files with errors and the error lines under Heading ("<n> files <Heading>:"),
# or says which compiler accepted them all.
function(qm_check_verdict heading passed)
  if(QM_CHECK_NAMED OR QM_CHECK_FAILED_RUNS GREATER 0)
    if(NOT QM_CHECK_NAMED)
      message(FATAL_ERROR "${QM_CHECK_COMPILER} failed without an error line (${QM_CHECK_FAILED_RUNS} runs):\n"
                          "${QM_CHECK_ERRORS}")
    endif()
    list(LENGTH QM_CHECK_NAMED bad)
    list(JOIN QM_CHECK_NAMED "\n  " names)
    list(JOIN QM_CHECK_REPORTED "\n  " text)
    message(FATAL_ERROR "${bad} files ${heading}:\n  ${names}\nThe compiler's errors:\n  ${text}\n")
  endif()
  execute_process(COMMAND ${QM_CHECK_COMPILER} --version OUTPUT_VARIABLE version)
  string(REGEX MATCH "[^\n]*" version "${version}")
  if(SHARDS GREATER 1)
    math(EXPR number "${SHARD} + 1")
    message(STATUS "all ${QM_CHECK_CHECKED} sources of share ${number} of ${SHARDS} (${QM_CHECK_COUNT} in all) "
                   "${passed} ${version}")
  else()
    message(STATUS "all ${QM_CHECK_COUNT} sources ${passed} ${version}")
  endif()
endfunction()
