# Runs the alone check over tests/data/alone, a small tree with a source that leaves out an include its batch
# neighbour supplies, through compile databases and batches written into a scratch folder. Fails unless the check
# names that source and nothing else, passes the batch without it, passes over a source the build compiles alone,
# and says when the compiler or the database is missing.
# Run as: cmake -DSOURCE_DIR=<root> -DSCRATCH_DIR=<empty folder to use> -DCOMPILER=<c++> -P check_alone_selftest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_selftest_support.cmake)
set(check "${SOURCE_DIR}/tests/check_alone.cmake")
set(fixture "${SOURCE_DIR}/tests/data/alone")
set(build "${SCRATCH_DIR}/build")
set(failures "")

# A compile database in the build naming Entries (fixture sources, or batches the build wrote) with GCC's options.
function(qm_plant_database entries)
  set(json "[\n")
  foreach(entry IN LISTS entries)
    string(APPEND json "{\n  \"directory\": \"${build}\",\n  \"command\": \"${COMPILER} -I${fixture} "
           "-std=c++20 -Wall -Wextra -Werror -O1 -o x.o -c ${entry}\",\n  \"file\": \"${entry}\",\n"
           "  \"output\": \"x.o\"\n},\n")
  endforeach()
  string(APPEND json "]\n")
  file(WRITE "${build}/compile_commands.json" "${json}")
endfunction()

# A batch of the build including Sources (relative to the fixture), in that order.
function(qm_plant_batch name sources)
  set(text "")
  foreach(source IN LISTS sources)
    string(APPEND text "#include \"${source}\"\n")
  endforeach()
  file(WRITE "${build}/batches/${name}.cpp" "${text}")
endfunction()

file(REMOVE_RECURSE "${build}")
qm_plant_batch(widgets_0 "widgets/provides_string.cpp;widgets/needs_string.cpp;widgets/clean.cpp")
qm_plant_database("${build}/batches/widgets_0.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DCOMPILER=${COMPILER})
qm_expect_check(failures "the source that leans on its neighbour" "${result}" "${report}"
  REPORTS "1 files do not compile alone" "widgets/needs_string.cpp:2"
  NOT_REPORTS "provides_string.cpp:" "clean.cpp:")

# The same source compiled alone by the build is the build's to check: passed over.
qm_plant_batch(widgets_0 "widgets/provides_string.cpp;widgets/clean.cpp")
qm_plant_database("${build}/batches/widgets_0.cpp;${fixture}/widgets/needs_string.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DCOMPILER=${COMPILER})
qm_expect_check(failures "the batch of sources that compile alone" "${result}" "${report}" PASSES
  REPORTS "all 2 sources")

qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DCOMPILER=${fixture}/no-such-compiler)
qm_expect_check(failures "without the compiler" "${result}" "${report}" REPORTS "No compiler at")

file(REMOVE "${build}/compile_commands.json")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DCOMPILER=${COMPILER})
qm_expect_check(failures "no compile database" "${result}" "${report}" REPORTS "No compile database")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The alone check missed its self-test:\n${text}")
endif()
message(STATUS "Alone check self-test: the source that leans on its neighbour named, the others passed")
