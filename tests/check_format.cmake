# Checks that every C++ file of the tree is formatted as .clang-format says, and names the files that are not.
# Run as: cmake -DSOURCE_DIR=<root> [-DCLANG_FORMAT=<program>] -P check_format.cmake
# The files are the tracked *.cpp and *.h when SOURCE_DIR is the top of a git checkout, else every such file under
# it; build/ and tests/data/ (fixture trees, some deliberately unformatted) are skipped either way.
# tests/check_format_selftest.cmake runs it over a small tree with a planted unformatted file (tests/data/format).

file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR)
if(NOT CLANG_FORMAT)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
endif()
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format was not found, so the formatting cannot be checked: install it with "
                      "scripts/install-deps.sh (the Debian package clang-format).")
endif()

# The C++ files to check, relative to SOURCE_DIR.
function(qm_format_files out)
  find_program(GIT git)
  set(top "")
  if(GIT)
    execute_process(COMMAND ${GIT} rev-parse --show-toplevel WORKING_DIRECTORY ${SOURCE_DIR}
                    RESULT_VARIABLE result OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT result EQUAL 0)
      set(top "")
    endif()
  endif()
  if(top AND EXISTS "${top}")
    file(REAL_PATH "${top}" top)
  endif()
  if(top STREQUAL SOURCE_DIR)
    execute_process(COMMAND ${GIT} ls-files -- "*.cpp" "*.h" WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" files "${listed}")
  else()
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
  endif()
  set(kept "")
  foreach(file IN LISTS files)
    # A file deleted but not yet committed is still listed by git.
    if(file MATCHES "^(build|tests/data)/" OR NOT EXISTS "${SOURCE_DIR}/${file}")
      continue()
    endif()
    list(APPEND kept ${file})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

qm_format_files(files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "No C++ files found under ${SOURCE_DIR}: nothing was checked.")
endif()

# Three clang-format processes, each over a third of the files, run side by side (the commands of one
# execute_process run at once). Their messages share one stream and may interleave, so a file is found in them by
# its absolute path, which no other file's path contains; one message per file is enough to name it.
set(jobs 3)
set(index 0)
foreach(file IN LISTS files)
  math(EXPR job "${index} % ${jobs}")
  list(APPEND chunk_${job} "${SOURCE_DIR}/${file}")
  math(EXPR index "${index} + 1")
endforeach()
set(commands "")
math(EXPR last "${jobs} - 1")
foreach(job RANGE ${last})
  if(chunk_${job})
    list(APPEND commands COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror --ferror-limit=1 ${chunk_${job}})
  endif()
endforeach()
execute_process(${commands} RESULTS_VARIABLE results OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(unformatted "")
foreach(file IN LISTS files)
  string(FIND "${err}" "${SOURCE_DIR}/${file}" at)
  if(NOT at EQUAL -1)
    list(APPEND unformatted ${file})
  endif()
endforeach()
if(unformatted)
  list(LENGTH unformatted bad)
  list(JOIN unformatted "\n  " names)
  message(FATAL_ERROR "${bad} of ${count} files are not formatted as .clang-format says (format them with "
                      "`make format`, or only the changed lines with `git clang-format`):\n  ${names}\n")
endif()
foreach(result IN LISTS results)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format failed (${results}) without naming a file:\n${err}${out}")
  endif()
endforeach()
message(STATUS "Formatting: all ${count} files as .clang-format says")
