# Batches: with QM_BATCHED_BUILD (the sanitizer preset) a target compiles its sources up to eight of one folder to
# a file, a batch the build writes that includes them. Most of a source's compile time went to the headers it
# shares with its neighbours and to the templates they instantiate, which a batch compiles once: the whole build
# takes about half the time. The release build compiles every source alone, and so does the suite's `alone` check,
# so a source that leaves out an include it needs, or leans on a neighbour's declarations, fails there.
# A batch names its sources relative to the checkout, so that its text is the same in every clone and the compiler
# cache answers for it anywhere.

# The sources that compile alone, outside the batches, each with its reason; none today. A clashing file-local name
# is no reason, nor is a `using namespace` a neighbour would see: tests/check_batch_names.py (the `batch_names` test)
# fails for either among the sources of a target's folder, and the name or directive gets a home of its own instead.
# A reason would be a source that needs compile options or platform headers its neighbours must not see.
set(QM_COMPILED_ALONE)

# Writes the batch of the sources gathered for one folder of the target (key) and starts its next: the batches are
# numbered per folder, so that a source added to one folder moves that folder's batches only, and the compiler
# cache still answers for every other. A macro: it works on its caller's variables.
macro(qm_write_batch key)
  set(batch ${CMAKE_BINARY_DIR}/batches/${target}_${key}_${index_${key}}.cpp)
  file(CONFIGURE OUTPUT ${batch} CONTENT "// Sources of ${target}, compiled as one.\n${text_${key}}" @ONLY)
  list(APPEND kept ${batch})
  set(text_${key} "")
  set(count_${key} 0)
  math(EXPR index_${key} "${index_${key}} + 1")
endmacro()

# Replaces the sources of Target, but for those compiled alone and those outside the checkout, by batches of up to
# eight sources of one folder each.
function(qm_batch_sources target)
  if(NOT QM_BATCHED_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(keys "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(NOT inside OR NOT source MATCHES "\\.cpp$" OR relative IN_LIST QM_COMPILED_ALONE)
      list(APPEND kept ${source})
      continue()
    endif()
    # The folder is the first two levels of the path (codecs/tiff, tests/codecs): a deeper folder holds too few
    # sources to fill a batch.
    cmake_path(GET relative PARENT_PATH folder)
    string(REGEX MATCH "^[^/]+(/[^/]+)?" folder "${folder}")
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(text_${key} "")
      set(count_${key} 0)
      set(index_${key} 0)
    endif()
    string(APPEND text_${key} "#include \"${relative}\"\n")
    math(EXPR count_${key} "${count_${key}} + 1")
    if(count_${key} EQUAL 8)
      qm_write_batch(${key})
    endif()
  endforeach()
  foreach(key IN LISTS keys)
    if(count_${key} GREATER 0)
      qm_write_batch(${key})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  # A class in a source's anonymous namespace used as a base there is right; GCC warns of it only because the batch
  # includes the source as it would a header.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
