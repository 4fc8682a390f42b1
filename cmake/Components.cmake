# The components: I/O, views, vector objects and dialogs, over the image library and the user-interface layer.
file(GLOB_RECURSE QM_COMPONENT_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/io/*.cpp
  ${PROJECT_SOURCE_DIR}/view/*.cpp
  ${PROJECT_SOURCE_DIR}/vector/*.cpp
  ${PROJECT_SOURCE_DIR}/dialogs/*.cpp
  ${PROJECT_SOURCE_DIR}/components/*.cpp)
if(QM_COMPONENT_SOURCES AND TARGET qm_imaging AND TARGET qm_platform_services)
  add_library(qm_components STATIC ${QM_COMPONENT_SOURCES})
  qm_batch_sources(qm_components)
  target_link_libraries(qm_components PUBLIC qm_imaging qm_platform_services PRIVATE Qt6::Widgets)
endif()
