# The application: the main window and its helpers (app/ without its entry point) as qm_app, which the tests
# link, and the executable quillmere (app/main.cpp), written to <build>/app/.
file(GLOB_RECURSE QM_APP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.cpp)
list(FILTER QM_APP_SOURCES EXCLUDE REGEX "/main\\.cpp$")
if(QM_APP_SOURCES AND TARGET qm_components AND TARGET qm_script_luajit)
  add_library(qm_app STATIC ${QM_APP_SOURCES})
  qm_batch_sources(qm_app)
  target_link_libraries(qm_app PUBLIC qm_components qm_script_luajit PRIVATE Qt6::Widgets)
  add_executable(quillmere ${PROJECT_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(quillmere PRIVATE qm_app Qt6::Widgets)
  set_target_properties(quillmere PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
endif()
