# Checks that every .cpp of the tree is compiled by some target of a build: a source that no target lists is
# never compiled, so its errors go unseen and its tests never run.
# Run as: cmake -DSOURCE_DIR=<root> -DBUILD_DIR=<build tree> -P check_sources_built.cmake
# The sources are what git tracks when SOURCE_DIR is a checkout's top, else every .cpp below it (but build/ and
# hidden folders); what is compiled is what the build's compile database names. Two folders are left out:
# tests/data, whose fixture trees are read, not compiled, and bench/ in a build that compiles none of it, as a
# build may leave the benchmarks out whole. A source whose optional library the configuration did not find is
# named in <build tree>/sources_left_out.txt (one path a line, relative to the root) and passed over too. It prints every source no target compiles and fails when there is
# one; tests/check_sources_built_selftest.cmake shows it finding planted ones.

set(database "${BUILD_DIR}/compile_commands.json")
if(NOT EXISTS "${database}")
  message(FATAL_ERROR "No compile database at ${database}: configure the build with CMAKE_EXPORT_COMPILE_COMMANDS")
endif()

# The sources, relative to SOURCE_DIR.
set(sources "")
set(from_git OFF)
find_program(QM_GIT git)
if(QM_GIT)
  execute_process(COMMAND "${QM_GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(result EQUAL 0)
    file(REAL_PATH "${top}" top)
  endif()
  if(result EQUAL 0 AND top STREQUAL source_real)
    execute_process(COMMAND "${QM_GIT}" ls-files -- "*.cpp" WORKING_DIRECTORY "${SOURCE_DIR}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE listed)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
    endif()
    string(REGEX REPLACE "\n$" "" listed "${listed}")
    string(REPLACE "\n" ";" sources "${listed}")
    set(from_git ON)
  endif()
endif()
if(NOT from_git)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "^(build/|\\.)")
endif()

# What the build compiles, marked by path relative to SOURCE_DIR. CMake writes one "file" key a line, with the
# path absolute.
file(STRINGS "${database}" entries REGEX "^[ \t]*\"file\"[ \t]*:")
set(bench_built OFF)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "\"file\"[ \t]*:[ \t]*\"([^\"]+)\"")
    continue()
  endif()
  cmake_path(SET path NORMALIZE "${CMAKE_MATCH_1}")
  # A file the build wrote that includes sources (a batch of test files) compiles them.
  cmake_path(IS_PREFIX BUILD_DIR "${path}" NORMALIZE generated)
  if(generated AND EXISTS "${path}")
    file(STRINGS "${path}" included REGEX "^#include \"[^\"]+\\.cpp\"")
    foreach(line IN LISTS included)
      string(REGEX REPLACE "^#include \"([^\"]+)\"" "\\1" source "${line}")
      set("QM_BUILT_${source}" ON)
    endforeach()
  endif()
  cmake_path(IS_PREFIX SOURCE_DIR "${path}" NORMALIZE inside)
  if(NOT inside)
    continue()
  endif()
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
  set("QM_BUILT_${relative}" ON)
  if(relative MATCHES "^bench/")
    set(bench_built ON)
  endif()
endforeach()

set(left_out "")
if(EXISTS "${BUILD_DIR}/sources_left_out.txt")
  file(STRINGS "${BUILD_DIR}/sources_left_out.txt" left_out)
endif()

set(orphans "")
foreach(file IN LISTS sources)
  list(FIND left_out "${file}" left_out_at)
  if(file MATCHES "^tests/data/" OR (file MATCHES "^bench/" AND NOT bench_built) OR left_out_at GREATER -1)
    continue()
  endif()
  if(NOT DEFINED "QM_BUILT_${file}")
    list(APPEND orphans "${file}: compiled by no target")
  endif()
endforeach()

if(orphans)
  list(JOIN orphans "\n" text)
  message(FATAL_ERROR "Sources the build does not compile:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "Sources built: every one of ${count} .cpp files is compiled by a target")
