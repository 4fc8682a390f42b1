# Runs the clang check over tests/data/clang, a small tree with a header clang refuses (a missing override that
# GCC accepts) beside a clean source and broken sources in the folders the check leaves out, through compile
# databases written into a scratch folder. Fails unless the check names the planted header and nothing else,
# passes the clean source alone, checks a source named twice once, splits the sources between shares, finds the
# planted header through a batch, and says when clang or the database is missing.
# Run as: cmake -DSOURCE_DIR=<root> -DSCRATCH_DIR=<empty folder to use> -P check_clang_selftest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_selftest_support.cmake)
set(check "${SOURCE_DIR}/tests/check_clang.cmake")
set(fixture "${SOURCE_DIR}/tests/data/clang")
set(failures "")

# A compile database in Build naming Files of the fixture with GCC's options, a GCC-only warning option among them.
function(qm_plant_database build files)
  file(REMOVE_RECURSE "${build}")
  set(json "[\n")
  foreach(file IN LISTS files)
    string(APPEND json "{\n  \"directory\": \"${build}\",\n  \"command\": \"/usr/bin/c++ -I${fixture} "
           "-std=c++20 -Wall -Wextra -Werror -Wno-error=maybe-uninitialized -O1 -o x.o -c ${fixture}/${file}\",\n"
           "  \"file\": \"${fixture}/${file}\",\n  \"output\": \"x.o\"\n},\n")
  endforeach()
  string(APPEND json "]\n")
  file(WRITE "${build}/compile_commands.json" "${json}")
endfunction()

set(build "${SCRATCH_DIR}/build")
qm_plant_database("${build}" "widgets/button.cpp;widgets/clean.cpp;tests/broken.cpp;build/generated.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "the planted header" "${result}" "${report}"
  REPORTS "1 files have errors" "widgets/button.cpp" "widgets/button.h:14" "Winconsistent-missing-override"
  NOT_REPORTS "clean.cpp" "broken.cpp" "generated.cpp")

qm_plant_database("${build}" "widgets/clean.cpp;tests/broken.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "the clean source" "${result}" "${report}" PASSES REPORTS "all 1 sources")

# A source compiled into two targets is checked once, and the shares split the rest: the second share of two holds
# the clean source only, the first the planted header.
qm_plant_database("${build}" "widgets/button.cpp;widgets/button.cpp;widgets/clean.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DSHARD=1 -DSHARDS=2)
qm_expect_check(failures "the second share" "${result}" "${report}" PASSES
  REPORTS "all 1 sources of share 2 of 2 (2 in all)")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DSHARD=0 -DSHARDS=2)
qm_expect_check(failures "the first share" "${result}" "${report}"
  REPORTS "1 files have errors" "widgets/button.h:14" NOT_REPORTS "clean.cpp")

# A batch the build wrote is checked whole: the planted header is found through it.
qm_plant_database("${build}" "widgets/clean.cpp")
file(WRITE "${build}/batches/widgets_0.cpp" "#include \"widgets/button.cpp\"\n#include \"widgets/clean.cpp\"\n")
file(READ "${build}/compile_commands.json" json)
string(REPLACE "${fixture}/widgets/clean.cpp" "${build}/batches/widgets_0.cpp" json "${json}")
file(WRITE "${build}/compile_commands.json" "${json}")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "a batch" "${result}" "${report}" REPORTS "1 files have errors" "widgets/button.h:14")

qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DCLANG=${fixture}/no-such-clang)
qm_expect_check(failures "without clang" "${result}" "${report}"
  REPORTS "clang++ was not found" "scripts/install-deps.sh")

file(REMOVE "${build}/compile_commands.json")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "no compile database" "${result}" "${report}" REPORTS "No compile database")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The clang check missed its self-test:\n${text}")
endif()
message(STATUS "Clang check self-test: the planted header named, the left-out folders left out")
