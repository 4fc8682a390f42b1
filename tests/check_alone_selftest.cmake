# Runs the compile check over tests/data/alone, a small tree with a source that leaves out an include its batch
# neighbour supplies and a header only clang refuses (a missing override GCC accepts), through compile databases
# and batches written into a scratch folder. Fails unless the check names each planted fault and nothing else,
# through a batch and compiled alone alike, checks a source named twice once, splits the sources between shares,
# leaves the build folder out, and says when clang or the database is missing.
# Run as: cmake -DSOURCE_DIR=<root> -DSCRATCH_DIR=<empty folder to use> -P check_alone_selftest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_selftest_support.cmake)
set(check "${SOURCE_DIR}/tests/check_alone.cmake")
set(fixture "${SOURCE_DIR}/tests/data/alone")
set(build "${SCRATCH_DIR}/build")
set(failures "")

# A compile database in the build naming Entries (fixture sources, or batches the build wrote) with GCC's options,
# a GCC-only warning option among them.
function(qm_plant_database entries)
  set(json "[\n")
  foreach(entry IN LISTS entries)
    string(APPEND json "{\n  \"directory\": \"${build}\",\n  \"command\": \"/usr/bin/c++ -I${fixture} "
           "-std=c++20 -Wall -Wextra -Werror -Wno-error=maybe-uninitialized -O1 -o x.o -c ${entry}\",\n"
           "  \"file\": \"${entry}\",\n  \"output\": \"x.o\"\n},\n")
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
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "the source that leans on its batch neighbour" "${result}" "${report}"
  REPORTS "1 files do not compile alone" "widgets/needs_string.cpp:2" NOT_REPORTS "provides_string.cpp:"
  "clean.cpp:")

# Sources the build compiles alone are checked too, and a source under build/ is left out.
qm_plant_database("${fixture}/widgets/button.cpp;${fixture}/widgets/clean.cpp;${fixture}/build/generated.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "the header only clang refuses" "${result}" "${report}"
  REPORTS "1 files do not compile alone" "widgets/button.cpp" "widgets/button.h:14" "Winconsistent-missing-override"
  NOT_REPORTS "clean.cpp" "generated.cpp")

qm_plant_batch(widgets_0 "widgets/provides_string.cpp;widgets/clean.cpp")
qm_plant_database("${build}/batches/widgets_0.cpp;${fixture}/widgets/clean.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "the clean sources" "${result}" "${report}" PASSES REPORTS "all 2 sources")

# A source compiled into two targets is checked once, and the shares split the rest: the second share of two holds
# the clean source only, the first the planted header.
qm_plant_database("${fixture}/widgets/button.cpp;${fixture}/widgets/button.cpp;${fixture}/widgets/clean.cpp")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DSHARD=1 -DSHARDS=2)
qm_expect_check(failures "the second share" "${result}" "${report}" PASSES
  REPORTS "all 1 sources of share 2 of 2 (2 in all)")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DSHARD=0 -DSHARDS=2)
qm_expect_check(failures "the first share" "${result}" "${report}"
  REPORTS "1 files do not compile alone" "widgets/button.h:14" NOT_REPORTS "clean.cpp")

qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build} -DCLANG=${fixture}/no-such-clang)
qm_expect_check(failures "without clang" "${result}" "${report}"
  REPORTS "clang++ was not found" "scripts/install-deps.sh")

file(REMOVE "${build}/compile_commands.json")
qm_run_check(${check} ${fixture} result report -DBUILD_DIR=${build})
qm_expect_check(failures "no compile database" "${result}" "${report}" REPORTS "No compile database")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The compile check missed its self-test:\n${text}")
endif()
message(STATUS "Compile check self-test: the source that leans on its neighbour and the header only clang refuses "
               "named, the others passed")
