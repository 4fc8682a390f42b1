# Runs the layer check over tests/data/layers, a small tree with one deliberate violation of each kind, and
# fails unless the check fails and reports every one of them, and none of the allowed files.
# Run as: cmake -DSOURCE_DIR=<root> -P check_layers_selftest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_selftest_support.cmake)
qm_run_check(${SOURCE_DIR}/tests/check_layers.cmake ${SOURCE_DIR}/tests/data/layers result report)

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
  "tests/core/test_up.cpp: includes processing/resample/resample.h from a higher layer (processing)"
  "vector/up_to_app.cpp: includes app/main_window.h from a higher layer (app)"
  "io/up_to_dialogs.cpp: includes dialogs/files/save_picture_dialog.h from a higher layer (dialogs)"
  "dialogs/up_to_components.cpp: includes components/component_registration.h from a higher layer (components)"
  "platform/ui/up_to_services.cpp: includes platform/services/twain/source_manager.h from a higher layer (platform/services)"
  "startup/devices_up.cpp: includes platform/devices/scanner.h from a higher layer (platform/devices)"
  "script/up_to_view.cpp: includes view/picture/corvane_view.h from a higher layer (view)"
  "codecs/psd/borrows_internal.cpp: includes codecs/tiff/tiff_write_internal.h, private to codecs/tiff"
  "codecs/params/uses_format.h: includes codecs/tiff/tiff.h, a format, into a folder every codec shares"
  "io/casts_to_view.cpp: casts to the view class TFixtureMView"
  "io/casts_to_view.cpp: casts to the view class TFixtureView"
  "view/thumbnails/uses_multi.cpp: includes io/multi/corvane_mio.h from a higher layer (io/multi)"
  "io/multi/casts_to_view.cpp: casts to the view class TFixtureMView"
  "codecs/ring_one/one.cpp: includes codecs/ring_two/two.h, and codecs/ring_two reaches codecs/ring_one back"
  "codecs/ring_two/two.h: includes codecs/ring_three/three.h, and codecs/ring_three reaches codecs/ring_two back"
  "codecs/ring_three/three.cpp: includes codecs/ring_one/one.h, and codecs/ring_one reaches codecs/ring_three back"
  "io/uses_view.cpp: includes view/picture/corvane_view.h from a higher layer (view)"
  "io/uses_vector.cpp: includes vector/vector_shapes.h from a higher layer (vector)"
  "view/uses_vector.cpp: includes vector/view/corvane_vect.h from a higher layer (vector)"
  "vector/uses_multi.cpp: includes io/multi/corvane_mio.h from a higher layer (io/multi)"
  "io/formats/uses_component.cpp: includes io/component/corvane_io.h, the I/O component, into a format's record"
  "io/formats/uses_component.cpp: includes ../component/io_thread.h, the I/O component, into a format's record")
set(failures "")
qm_expect_check(failures "the tree of violations" "${result}" "${report}"
  REPORTS ${expected}
  NOT_REPORTS processing/allowed.cpp platform/gfx/allowed.h view/uses_io.cpp vector/view/uses_view.cpp
              dialogs/uses_io.cpp platform/ui/uses_devices.cpp
              codecs/psd/allowed.cpp codecs/params/allowed.h
              io/casts_allowed.cpp "class TFixtureViewLink" "class TIoOwn" io/multi/drives_view.cpp
              io/formats/allowed.cpp)
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "The layer check missed its self-test:\n${text}")
endif()
message(STATUS "Layer check self-test: every deliberate violation reported")
