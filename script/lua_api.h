// The one place that includes the Lua 5.1 C interface; the build picks LuaJIT's or PUC Lua's headers.
#pragma once

#include <lua.hpp>
