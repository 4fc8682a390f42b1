// The LuaJIT build's picture methods: the per-pixel methods of TLuaImageWrap as Lua code that LuaJIT compiles,
// working on the picture's rows through FFI pointers, each falling back to the C++ method for every case it
// does not handle itself (arguments that need converting, errors), so that results and error texts stay those
// of the C++ methods.
#pragma once

#include "script/lua_api.h"

// Replaces the per-pixel methods and the constructor of the registered TLuaImageWrap class, wraps the collectors
// of both script classes so that a freed wrapper loses its pointers, and guards the debug library's access to
// locals and upvalues so that no script reaches the FFI pointers behind them. Call after the debug library is
// open and both classes are registered, in protected mode (it raises on running out of memory). The ffi module
// stays private: no global, no entry among the loaded modules.
void InstallCompiledImageMethods(lua_State* L);
