# ccache for every build, set up so that a clone in another folder (a CI checkout, a second worktree) hits the
# cache that the first one filled:
# - base_dir is the checkout: ccache rewrites the checkout's absolute paths on a compile line (-I, the source file)
#   to relative ones before it hashes them. It comes through the launcher, so a bare `cmake --build` has it too.
# - hash_dir off, with the checkout mapped to "." in debug information and __FILE__: the objects carry no trace of
#   the folder they were built in, so ccache need not hash that folder.
# - depend mode: on a miss ccache compiles at once and learns the headers from the compiler's dependency file
#   (Ninja's compile lines all write one, and so do the compile check's), instead of running the preprocessor first
#   to hash its output; that run costs about a fifth of a parse alone and a twentieth of a batch, and a cold clone
#   pays it on every compile.
# - The cache stays where ccache keeps it (by default ~/.cache/ccache, never in the tree), sized for the sanitizer
#   and the release trees together.
find_program(QM_CCACHE ccache)
set(QM_CCACHE_MAXSIZE "8G" CACHE STRING "The largest size of the compiler cache (ccache's max_size)")
if(QM_CCACHE)
  set(QM_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_DEPEND=1 CCACHE_MAXSIZE=${QM_CCACHE_MAXSIZE} ${QM_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${QM_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QM_CCACHE_LAUNCHER})
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
