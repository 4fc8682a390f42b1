# Runs the check that every source is compiled over small scratch trees with fake compile databases, and fails
# unless it names each planted orphan and none of the sources it must pass over.
# Run as: cmake -DSOURCE_DIR=<root> -DSCRATCH_DIR=<empty folder to use> -P check_sources_built_selftest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_selftest_support.cmake)
set(check "${SOURCE_DIR}/tests/check_sources_built.cmake")
set(failures "")

# A tree at Root holding Files (each an empty .cpp), and a compile database at Root/build naming Built.
function(qm_plant_tree root files built)
  file(REMOVE_RECURSE "${root}")
  foreach(file IN LISTS files)
    file(WRITE "${root}/${file}" "int placeholder;\n")
  endforeach()
  set(json "[\n")
  foreach(file IN LISTS built)
    string(APPEND json "{\n  \"directory\": \"${root}/build\",\n  \"command\": \"c++ -c ${root}/${file}\",\n"
           "  \"file\": \"${root}/${file}\",\n  \"output\": \"x.o\"\n},\n")
  endforeach()
  string(APPEND json "]\n")
  file(WRITE "${root}/build/compile_commands.json" "${json}")
endfunction()

# Runs the check over Root; fails the self-test unless it passes or fails as Expect_pass says, names every one of
# Named and none of Passed.
function(qm_expect what root expect_pass named passed)
  qm_run_check(${check} ${root} result report -DBUILD_DIR=${root}/build)
  list(TRANSFORM named APPEND ": compiled by no target")
  set(passes "")
  if(expect_pass)
    set(passes PASSES)
  endif()
  qm_expect_check(failures "${what}" "${result}" "${report}" ${passes} REPORTS ${named} NOT_REPORTS ${passed})
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Outside git: every .cpp below the root, but the fixtures, a build folder, and bench/ when nothing of it is built.
set(tree "${SCRATCH_DIR}/plain")
set(files codecs/built.cpp codecs/psd/orphan.cpp tests/data/layers/fixture.cpp build/generated.cpp
          bench/bench_a.cpp)
qm_plant_tree("${tree}" "${files}" "codecs/built.cpp")
qm_expect("an orphan" "${tree}" OFF "codecs/psd/orphan.cpp"
          "codecs/built.cpp;tests/data/layers/fixture.cpp;build/generated.cpp;bench/bench_a.cpp")
qm_plant_tree("${tree}" "${files}" "codecs/built.cpp;codecs/psd/orphan.cpp")
qm_expect("every source built" "${tree}" ON "" "")
# Where the build has benchmarks, a bench source no target compiles is an orphan too.
qm_plant_tree("${tree}" "${files};bench/bench_b.cpp" "codecs/built.cpp;codecs/psd/orphan.cpp;bench/bench_b.cpp")
qm_expect("a bench orphan in a build with benchmarks" "${tree}" OFF "bench/bench_a.cpp" "bench/bench_b.cpp")
# A source the configuration left out for a missing optional library is passed over; only that one.
file(WRITE "${tree}/build/sources_left_out.txt" "bench/bench_a.cpp\n")
qm_expect("a source left out by the configuration" "${tree}" ON "" "bench/bench_a.cpp")
qm_plant_tree("${tree}" "${files};bench/bench_b.cpp" "codecs/built.cpp;bench/bench_b.cpp")
file(WRITE "${tree}/build/sources_left_out.txt" "bench/bench_a.cpp\n")
qm_expect("an orphan beside a source left out" "${tree}" OFF "codecs/psd/orphan.cpp" "bench/bench_a.cpp")
# A file the build wrote that includes sources (a batch of test files) compiles those, and only those.
qm_plant_tree("${tree}" "${files};tests/a_test.cpp;tests/b_test.cpp" "codecs/built.cpp;codecs/psd/orphan.cpp")
file(WRITE "${tree}/build/batches/tests_0.cpp" "// A batch.\n#include \"tests/a_test.cpp\"\n")
file(READ "${tree}/build/compile_commands.json" json)
string(REPLACE "[\n" "[\n{\n  \"directory\": \"${tree}/build\",\n  \"command\": \"c++ -c batches/tests_0.cpp\",\n  \"file\": \"${tree}/build/batches/tests_0.cpp\",\n  \"output\": \"y.o\"\n},\n" json "${json}")
file(WRITE "${tree}/build/compile_commands.json" "${json}")
qm_expect("a source only a batch includes" "${tree}" OFF "tests/b_test.cpp" "tests/a_test.cpp")

# In a git checkout: the tracked sources, so a file not yet added is not judged.
find_program(QM_GIT git)
if(QM_GIT)
  set(tree "${SCRATCH_DIR}/checkout")
  qm_plant_tree("${tree}" "view/built.cpp;view/tracked.cpp;view/untracked.cpp" "view/built.cpp")
  execute_process(COMMAND ${QM_GIT} init -q WORKING_DIRECTORY "${tree}" RESULT_VARIABLE init)
  execute_process(COMMAND ${QM_GIT} add view/built.cpp view/tracked.cpp WORKING_DIRECTORY "${tree}"
                  RESULT_VARIABLE add)
  if(NOT init EQUAL 0 OR NOT add EQUAL 0)
    list(APPEND failures "could not make the scratch checkout in ${tree}")
  else()
    qm_expect("a tracked orphan" "${tree}" OFF "view/tracked.cpp" "view/untracked.cpp;view/built.cpp")
  endif()
else()
  message(STATUS "No git: the checkout row is not run")
endif()

# No compile database is a failure, not a pass.
file(REMOVE "${SCRATCH_DIR}/plain/build/compile_commands.json")
qm_expect("no compile database" "${SCRATCH_DIR}/plain" OFF "" "")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The sources-built check missed its self-test:\n${text}")
endif()
message(STATUS "Sources-built self-test: every planted orphan named")
