# The image library: core, processing and codecs bind tightly and form one target.
file(GLOB QM_IMAGING_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/*.cpp
  ${PROJECT_SOURCE_DIR}/processing/*.cpp
  ${PROJECT_SOURCE_DIR}/codecs/*.cpp)
if(QM_IMAGING_SOURCES)
  add_library(qm_imaging STATIC ${QM_IMAGING_SOURCES})
  target_link_libraries(qm_imaging PUBLIC qm_platform_base)
  if(TARGET qm_platform_gfx)
    target_link_libraries(qm_imaging PUBLIC qm_platform_gfx)
  endif()
endif()
