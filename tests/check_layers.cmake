# Checks the layers: a file includes only headers of its own folder's rank and below, Qt stays in the .cpp files of
# the platform, the components and the application, every folder of the tree has a place in the order, a codec
# keeps its internal headers from the other codecs, io/ casts to no view class, and the format records of
# io/formats include nothing of the I/O component.
# Run as: cmake -DSOURCE_DIR=<root> -P check_layers.cmake
# It prints every violation and fails when there is one; tests/check_layers_selftest.cmake runs it over a small
# tree of deliberate violations (tests/data/layers) to show that each kind is caught.

# The folders from the lowest layer up; folders in one entry share a rank and may include each other. A folder may
# be named before it holds any file, so that its first file already has its place. A sub-folder named on its own
# has its own rank, the rest of its folder keeps the folder's. The I/O component is below the views, which attach
# it (io/ sees a view through io/component/io_view_link.h), and the views below the vector view, which is a
# picture view with objects (a view sees those through processing/component/vector_services.h). io/multi, the
# multi-image component, ranks above the thumbnail view it fills, which sees it through
# io/component/multi_io_link.h; it uses no vector view, and none uses it.
set(QM_LAYERS
  "platform/base"
  "platform/gfx"
  "core/base"
  "core/colour"
  "core/bitmap"
  "core/metadata"
  "core/words"
  "processing"
  "render"
  "codecs"
  "startup"
  "script"
  "platform/devices"
  "platform/ui"
  "platform/services"
  "io"
  "view"
  "vector"
  "io/multi"
  "dialogs"
  "components"
  "app")
# Test, benchmark and tool folders. A test folder tests/<folder> has the rank of <folder> (tests/core: of the
# highest core folder); these have the top rank: they may use everything, and nothing may include them.
set(QM_TOP_FOLDERS tests/support bench fuzz tools)
# Folders that hold no code, and test data (the self-test's tree of violations lives there).
set(QM_NO_CODE_FOLDERS cmake docs scripts tests/data)
# The codec folders every codec may use whole. Any other codecs/<folder>/ keeps its headers named *_internal.h to
# itself: a codec reaches another only through the headers that folder publishes, so a helper two formats share
# moves here instead of being borrowed from one format's internals. The shared folders include no format folder.
# Only files in codecs/ are bound; the tests may open a format's internals. Nor may two codec folders reach each
# other's headers, directly or through a third (the circle check below the include walk).
set(QM_CODECS_SHARED_FOLDERS common params compression)
# Folders whose .cpp files may use Qt directly.
set(QM_QT_FOLDERS platform/gfx platform/ui platform/services io view vector dialogs components app tests bench fuzz)

set(rank 0)
set(QM_FOLDERS "")
foreach(entry IN LISTS QM_LAYERS)
  string(REPLACE " " ";" folders "${entry}")
  foreach(folder IN LISTS folders)
    set(QM_RANK_${folder} ${rank})
    list(APPEND QM_FOLDERS ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
set(QM_TOP_RANK ${rank})
foreach(folder IN LISTS QM_TOP_FOLDERS)
  set(QM_RANK_${folder} ${QM_TOP_RANK})
endforeach()
# tests/<folder> for every folder, tests/core for the core folders together.
foreach(folder IN LISTS QM_FOLDERS)
  set(QM_RANK_tests/${folder} ${QM_RANK_${folder}})
endforeach()
set(QM_RANK_tests/core ${QM_RANK_core/words})
# A core test may use any core folder (a colour test builds bitmaps), so tests/core/<folder> share that rank.
foreach(folder IN LISTS QM_FOLDERS)
  if(folder MATCHES "^core/")
    set(QM_RANK_tests/${folder} ${QM_RANK_core/words})
  endif()
endforeach()
set(QM_RANK_tests/platform ${QM_RANK_platform/services})
# The tests of io, view and vector share one rank, as their helpers do, the rank of the highest of the four
# folders: they drive each component as a program does, an I/O component through the view it is attached to, a
# vector file through a vector view, a thumbnail view with its multi-image component.
set(QM_COMPONENT_TESTS_RANK 0)
foreach(folder io view vector io/multi)
  if(QM_RANK_${folder} GREATER QM_COMPONENT_TESTS_RANK)
    set(QM_COMPONENT_TESTS_RANK ${QM_RANK_${folder}})
  endif()
endforeach()
foreach(folder io view vector io/multi)
  set(QM_RANK_tests/${folder} ${QM_COMPONENT_TESTS_RANK})
endforeach()
set(QM_KNOWN_FOLDERS ${QM_FOLDERS} ${QM_TOP_FOLDERS})
foreach(folder IN LISTS QM_FOLDERS)
  list(APPEND QM_KNOWN_FOLDERS tests/${folder})
endforeach()
list(APPEND QM_KNOWN_FOLDERS tests/core tests/platform)

# The known folder a path lies in (the longest match), or "" when none holds it.
function(qm_folder_of path out)
  set(result "")
  set(best 0)
  foreach(folder IN LISTS QM_KNOWN_FOLDERS)
    string(LENGTH "${folder}/" len)
    string(SUBSTRING "${path}" 0 ${len} prefix)
    if(prefix STREQUAL "${folder}/" AND len GREATER best)
      set(result ${folder})
      set(best ${len})
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The project path an include names, or "" for a header from outside the project. A quoted name is looked up
# beside the including file first (so "../io/x.h" counts as io/x.h), then from the root and from tests/.
function(qm_resolve_include file name quoted out)
  get_filename_component(dir "${file}" DIRECTORY)
  set(result "")
  if(quoted AND (EXISTS "${SOURCE_DIR}/${dir}/${name}" OR name MATCHES "^\\.\\./|^\\./"))
    cmake_path(SET joined NORMALIZE "${dir}/${name}")
    set(result "${joined}")
  elseif(EXISTS "${SOURCE_DIR}/${name}")
    set(result "${name}")
  elseif(file MATCHES "^tests/" AND EXISTS "${SOURCE_DIR}/tests/${name}")
    set(result "tests/${name}")
  else()
    # A header that does not exist is still judged by the folder it names.
    qm_folder_of("${name}" named)
    if(named)
      set(result "${name}")
    endif()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(errors "")

# The classes the views declare (view/): io/ asks an attached view through TCVIOViewLink
# (io/component/io_view_link.h), and io/multi, ranked above the thumbnail view, takes it by its type where it is
# handed one, but no folder of io/ casts to a view class. Forward declarations name no class of the folder's own.
file(GLOB_RECURSE view_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/view/*.h)
set(QM_VIEW_CLASSES "")
foreach(header IN LISTS view_headers)
  file(STRINGS ${SOURCE_DIR}/${header} declarations REGEX "^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*([:{].*)?$")
  foreach(line IN LISTS declarations)
    if(line MATCHES "^[ \t]*(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND QM_VIEW_CLASSES ${CMAKE_MATCH_2})
    endif()
  endforeach()
endforeach()

# Every folder holding code must have a place in the order, and core/ keeps its files in its concept folders.
file(GLOB_RECURSE all_code RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp
     ${SOURCE_DIR}/*.c)
set(code_files "")
foreach(file IN LISTS all_code)
  if(file MATCHES "^(build|\\.)")
    continue()
  endif()
  set(skip OFF)
  foreach(folder IN LISTS QM_NO_CODE_FOLDERS)
    string(LENGTH "${folder}/" len)
    string(SUBSTRING "${file}" 0 ${len} prefix)
    if(prefix STREQUAL "${folder}/")
      set(skip ON)
    endif()
  endforeach()
  if(skip)
    continue()
  endif()
  qm_folder_of("${file}" own)
  if(NOT own)
    list(APPEND errors "${file}: lies in a folder that has no place in the layers")
    continue()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  if(own MATCHES "^core/" AND NOT dir STREQUAL own)
    list(APPEND errors "${file}: core folders hold no sub-folders")
  endif()
  list(APPEND code_files "${file}")
endforeach()
file(GLOB top_entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS top_entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry MATCHES "^(build|\\.)")
    set(known OFF)
    foreach(folder IN LISTS QM_KNOWN_FOLDERS QM_NO_CODE_FOLDERS)
      string(REGEX MATCH "^[^/]+" first "${folder}")
      if(first STREQUAL entry)
        set(known ON)
      endif()
    endforeach()
    if(NOT known)
      list(APPEND errors "${entry}/: a folder the layers do not know")
    endif()
  endif()
endforeach()

foreach(file IN LISTS code_files)
  qm_folder_of("${file}" own)
  set(own_rank ${QM_RANK_${own}})
  set(qt_allowed OFF)
  foreach(folder IN LISTS QM_QT_FOLDERS)
    if(own STREQUAL folder OR own MATCHES "^${folder}/")
      set(qt_allowed ON)
    endif()
  endforeach()
  if(file MATCHES "\\.h(pp)?$")
    set(qt_allowed OFF)
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      set(quoted ON)
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(name "${CMAKE_MATCH_1}")
      set(quoted OFF)
    else()
      continue()
    endif()
    # Qt in any spelling: <QImage>, <QtGui/QImage>, <QtGui>, <qimage.h>.
    if(NOT quoted AND (name MATCHES "^(Qt[A-Za-z]*/)?Q[A-Za-z0-9_]*$" OR name MATCHES "^q[a-z0-9_]*\\.h$"))
      if(NOT qt_allowed)
        list(APPEND errors "${file}: includes the Qt header ${name}")
      endif()
      continue()
    endif()
    qm_resolve_include("${file}" "${name}" ${quoted} target)
    if(NOT target)
      continue()
    endif()
    qm_folder_of("${target}" target_folder)
    if(NOT target_folder)
      continue()
    endif()
    set(target_rank ${QM_RANK_${target_folder}})
    # The tests' shared support serves every test folder.
    if(target_folder STREQUAL "tests/support" AND own MATCHES "^tests/")
      continue()
    endif()
    if(target_rank GREATER own_rank)
      list(APPEND errors "${file}: includes ${name} from a higher layer (${target_folder})")
    endif()
    if(own STREQUAL "codecs" AND file MATCHES "^codecs/([^/]+)/")
      list(FIND QM_CODECS_SHARED_FOLDERS "${CMAKE_MATCH_1}" own_shared)
      if(NOT own_shared EQUAL -1 AND target MATCHES "^codecs/([^/]+)/")
        list(FIND QM_CODECS_SHARED_FOLDERS "${CMAKE_MATCH_1}" target_shared)
        if(target_shared EQUAL -1)
          list(APPEND errors "${file}: includes ${name}, a format, into a folder every codec shares")
        endif()
      endif()
    endif()
    # Every include from one codec folder into another is an edge of the graph the circles are looked for in.
    if(own STREQUAL "codecs" AND file MATCHES "^codecs/([^/]+)/" AND target MATCHES "^codecs/([^/]+)/")
      string(REGEX MATCH "^codecs/([^/]+)/" ignored "${file}")
      set(from "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^codecs/([^/]+)/" ignored "${target}")
      set(to "${CMAKE_MATCH_1}")
      if(NOT from STREQUAL to)
        list(APPEND QM_CODEC_FOLDERS ${from} ${to})
        list(APPEND QM_CODEC_EDGES_${from} ${to})
        list(APPEND QM_CODEC_INCLUDES_${from}_${to} "${file}: includes ${name}")
      endif()
    endif()
    # A format's record and steps see the I/O component only through the host it hands them
    # (io/formats/format_host.h), as a codec library's format plug-in sees nothing of the program above it.
    if(file MATCHES "^io/formats/" AND target MATCHES "^io/component/")
      list(APPEND errors "${file}: includes ${name}, the I/O component, into a format's record")
    endif()
    if(own STREQUAL "codecs" AND target MATCHES "^codecs/([^/]+)/.*_internal\\.h(pp)?$")
      set(codec "codecs/${CMAKE_MATCH_1}")
      list(FIND QM_CODECS_SHARED_FOLDERS "${CMAKE_MATCH_1}" shared)
      if(shared EQUAL -1 AND NOT file MATCHES "^${codec}/")
        list(APPEND errors "${file}: includes ${name}, private to ${codec}")
      endif()
    endif()
  endforeach()
  if(own MATCHES "^io(/|$)" AND QM_VIEW_CLASSES)
    file(STRINGS ${SOURCE_DIR}/${file} cast_lines REGEX "_cast<")
    foreach(line IN LISTS cast_lines)
      string(REGEX MATCHALL "_cast<[ \t]*(const[ \t]+)?[A-Za-z_][A-Za-z0-9_]*" casts "${line}")
      foreach(cast IN LISTS casts)
        string(REGEX REPLACE "^_cast<[ \t]*(const[ \t]+)?" "" class "${cast}")
        list(FIND QM_VIEW_CLASSES "${class}" found)
        if(NOT found EQUAL -1)
          list(APPEND errors "${file}: casts to the view class ${class}")
        endif()
      endforeach()
    endforeach()
  endif()
  # Qt classes in a header outside the platform: a header must not make its includers depend on Qt.
  if(file MATCHES "\\.h(pp)?$" AND NOT own MATCHES "^platform/")
    file(STRINGS ${SOURCE_DIR}/${file} lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "(^|[^A-Za-z0-9_])(Q[A-Z][a-z][A-Za-z0-9]*|Qt::)")
        list(APPEND errors "${file}: names the Qt class ${CMAKE_MATCH_2} in a header")
        break()
      endif()
    endforeach()
  endif()
endforeach()

# No two codec folders may reach each other's headers, directly or through others: a circle leaves neither below
# the other, so each can only be built, read and changed with the other. An include in a circle is reported with
# the folder that leads back.
if(QM_CODEC_FOLDERS)
  list(REMOVE_DUPLICATES QM_CODEC_FOLDERS)
endif()
foreach(folder IN LISTS QM_CODEC_FOLDERS)
  # The folders reachable from this one: the edges followed until no new folder turns up.
  set(reached ${QM_CODEC_EDGES_${folder}})
  set(pending ${reached})
  while(pending)
    list(POP_FRONT pending next)
    foreach(further IN LISTS QM_CODEC_EDGES_${next})
      list(FIND reached ${further} seen)
      if(seen EQUAL -1)
        list(APPEND reached ${further})
        list(APPEND pending ${further})
      endif()
    endforeach()
  endwhile()
  set(QM_CODEC_REACHED_${folder} ${reached})
endforeach()
foreach(from IN LISTS QM_CODEC_FOLDERS)
  set(targets ${QM_CODEC_EDGES_${from}})
  if(targets)
    list(REMOVE_DUPLICATES targets)
  endif()
  foreach(to IN LISTS targets)
    list(FIND QM_CODEC_REACHED_${to} ${from} back)
    if(NOT back EQUAL -1)
      foreach(include IN LISTS QM_CODEC_INCLUDES_${from}_${to})
        list(APPEND errors "${include}, and codecs/${to} reaches codecs/${from} back: a circle of codec folders")
      endforeach()
    endif()
  endforeach()
endforeach()

if(errors)
  list(REMOVE_DUPLICATES errors)
  list(JOIN errors "\n" text)
  message(FATAL_ERROR "Layer violations:\n${text}")
endif()
message(STATUS "Layers: no violations")
