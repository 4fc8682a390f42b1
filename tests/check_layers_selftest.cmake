# Runs the layer check over tests/data/layers, a small tree with one deliberate violation of each kind, and
# fails unless the check fails and reports every one of them, and none of the allowed files.
# Run as: cmake -DSOURCE_DIR=<root> -P check_layers_selftest.cmake
set(fixture ${SOURCE_DIR}/tests/data/layers)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/tests/check_layers.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
# CMake folds long messages: join the lines again before looking for the texts.
string(REGEX REPLACE "\n  " " " report "${report}")

set(expected
  "core/base/quoted_up.cpp: includes codecs/bmp/bmp.h from a higher layer (codecs)"
  "core/base/angle_up.cpp: includes view/picture/corvane_view.h from a higher layer (view)"
  "core/bitmap/relative_up.cpp: includes ../../io/corvane_io.h from a higher layer (io)"
  "codecs/qt_lower_case.cpp: includes the Qt header qimage.h"
  "codecs/qt_module.cpp: includes the Qt header QtGui/QImage"
  "codecs/platform_ui.cpp: includes platform/ui/controls.h from a higher layer (platform/ui)"
  "io/names_qt.h: names the Qt class QImage in a header"
  "io/qt_in_header.h: includes the Qt header QWidget"
  "newfolder/: a folder the layers do not know"
  "newfolder/unknown.cpp: lies in a folder that has no place in the layers"
  "core/flat.cpp: lies in a folder that has no place in the layers"
  "tests/core/test_up.cpp: includes processing/resample/resample.h from a higher layer (processing)")
set(failures "")
if(result EQUAL 0)
  list(APPEND failures "the check passed a tree of violations")
endif()
foreach(text IN LISTS expected)
  string(FIND "${report}" "${text}" at)
  if(at EQUAL -1)
    list(APPEND failures "not reported: ${text}")
  endif()
endforeach()
foreach(allowed processing/allowed.cpp platform/gfx/allowed.h)
  string(FIND "${report}" "${allowed}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "reported although allowed: ${allowed}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The layer check missed its self-test:\n${text}\n\nIts report:\n${report}")
endif()
message(STATUS "Layer check self-test: every deliberate violation reported")
