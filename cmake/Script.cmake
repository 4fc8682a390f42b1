# The script host's Lua bindings (script/*.cpp), built once per Lua library from the same sources:
# qm_script_luajit over LuaJIT 2.1 (the application's) and qm_script_puc over PUC Lua 5.1.
file(GLOB QM_SCRIPT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/script/*.cpp)
if(QM_SCRIPT_SOURCES AND TARGET qm_imaging)
  pkg_check_modules(QM_LUAJIT REQUIRED IMPORTED_TARGET luajit)
  pkg_check_modules(QM_LUA51 REQUIRED IMPORTED_TARGET lua5.1)
  foreach(flavour luajit puc)
    add_library(qm_script_${flavour} STATIC ${QM_SCRIPT_SOURCES})
    target_link_libraries(qm_script_${flavour} PUBLIC qm_imaging)
  endforeach()
  target_link_libraries(qm_script_luajit PUBLIC PkgConfig::QM_LUAJIT)
  target_link_libraries(qm_script_puc PUBLIC PkgConfig::QM_LUA51)
endif()
