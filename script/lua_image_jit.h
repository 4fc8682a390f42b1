// The LuaJIT build's picture methods: the per-pixel methods of TLuaImageWrap as Lua code that LuaJIT compiles,
// working on the picture's rows through FFI pointers, each falling back to the C++ method for every case it
// does not handle itself (arguments that need converting, errors), so that results and error texts stay those
// of the C++ methods.
#pragma once

#include "script/lua_api.h"
#include "script/lua_stack_bound.h"

// When Compiled: replaces the per-pixel methods and the constructor of the registered TLuaImageWrap class, and
// wraps the collectors of both script classes so that a freed wrapper loses its pointers. Always: guards the
// debug library's access to locals, upvalues and frames' functions so that no script reaches the FFI pointers
// nor the functions that hand them out, and guards the library functions that call back into the script with
// StackBound (which must outlive the state). Call after the libraries are open and both classes are
// registered, in protected mode (it raises on running out of memory). The ffi module stays private: no global,
// no entry among the loaded modules.
void InstallLuaJitChunk(lua_State* L, const qm::TLuaStackBound& StackBound, bool Compiled);
