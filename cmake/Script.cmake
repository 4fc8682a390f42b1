# The script host's Lua bindings (script/*.cpp), built once per Lua library from the same sources:
# qm_script_luajit over LuaJIT 2.1 (the application's) and qm_script_puc over PUC Lua 5.1. The LuaJIT build
# adds the compiled picture methods (lua_image_jit.cpp), which need LuaJIT's FFI.
file(GLOB_RECURSE QM_SCRIPT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/script/*.cpp)
if(QM_SCRIPT_SOURCES AND TARGET qm_imaging)
  pkg_check_modules(QM_LUAJIT REQUIRED IMPORTED_TARGET luajit)
  pkg_check_modules(QM_LUA51 REQUIRED IMPORTED_TARGET lua5.1)
  set(QM_SCRIPT_PUC_SOURCES ${QM_SCRIPT_SOURCES})
  list(FILTER QM_SCRIPT_PUC_SOURCES EXCLUDE REGEX "/lua_image_jit\\.cpp$")
  add_library(qm_script_luajit STATIC ${QM_SCRIPT_SOURCES})
  add_library(qm_script_puc STATIC ${QM_SCRIPT_PUC_SOURCES})
  foreach(flavour luajit puc)
    target_link_libraries(qm_script_${flavour} PUBLIC qm_imaging)
  endforeach()
  target_link_libraries(qm_script_luajit PUBLIC PkgConfig::QM_LUAJIT)
  target_compile_definitions(qm_script_luajit PUBLIC QM_SCRIPT_LUAJIT=1)
  target_link_libraries(qm_script_puc PUBLIC PkgConfig::QM_LUA51)
endif()

# The two builds must leave the same pictures: Tests (one per Lua library, run with the same scripts) each log
# digests of what their scripts leave to the file QM_SCRIPT_OUTPUT_LOG names, and the test Name (label Label)
# compares the logs.
function(qm_compare_script_logs name label)
  set(logs)
  foreach(test IN LISTS ARGN)
    set(log ${CMAKE_CURRENT_BINARY_DIR}/${test}.log)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QM_SCRIPT_OUTPUT_LOG=${log}")
    set_property(TEST ${test} PROPERTY FIXTURES_SETUP ${name})
    list(APPEND logs ${log})
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E compare_files ${logs})
  set_tests_properties(${name} PROPERTIES LABELS ${label} FIXTURES_REQUIRED ${name})
endfunction()
