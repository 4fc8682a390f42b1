# The image library: core (its concept folders), processing, render, codecs and the start-up, one target whose
# folders form a stack that tests/check_layers.cmake keeps in order.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(PNG16 REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(ZLIB REQUIRED)

file(GLOB_RECURSE QM_IMAGING_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/*.cpp
  ${PROJECT_SOURCE_DIR}/processing/*.cpp
  ${PROJECT_SOURCE_DIR}/render/*.cpp
  ${PROJECT_SOURCE_DIR}/codecs/*.cpp
  ${PROJECT_SOURCE_DIR}/startup/*.cpp)
if(QM_IMAGING_SOURCES)
  add_library(qm_imaging STATIC ${QM_IMAGING_SOURCES})
  qm_batch_sources(qm_imaging)
  target_link_libraries(qm_imaging PUBLIC qm_platform_base)
  if(TARGET qm_platform_gfx)
    target_link_libraries(qm_imaging PUBLIC qm_platform_gfx)
  endif()
  # Colour management (Little CMS) and the built-in CMYK profile's inflation (zlib). Public, so that the tests
  # can check results against Little CMS's own transforms.
  target_link_libraries(qm_imaging PUBLIC PkgConfig::LCMS2 ZLIB::ZLIB)
  # Whole-block deflate (TIFF strips and tiles); its header stays inside codecs/compression.
  target_link_libraries(qm_imaging PRIVATE PkgConfig::LIBDEFLATE)
  # The PNG codec; its header is public because codecs/png/png_format.h wraps the library's structures.
  target_link_libraries(qm_imaging PUBLIC PkgConfig::PNG16)
  # The JPEG codec and tools (the library's version 62 interface); codecs/jpeg/jpeg_library.h wraps its structures.
  target_link_libraries(qm_imaging PUBLIC PkgConfig::JPEG)
  # The JPEG 2000 codec; codecs/j2k/j2k_format.h wraps the library's structures.
  target_link_libraries(qm_imaging PUBLIC PkgConfig::OPENJP2)
endif()
