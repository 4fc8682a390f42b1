// The loaders a script may reach: load, loadstring, loadfile and dofile, and the runner's loading of the script
// itself, all of them for Lua text only.
//
// Both Lua builds run precompiled chunks without checking them, and a crafted chunk reads and writes any memory
// of the process. So no chunk that is, or could be taken for, a precompiled one gets to the libraries' loaders:
// the refusal is a load error whose text says that binary chunks are not loaded.
#pragma once

#include "script/lua_api.h"

#include <string_view>

namespace qm {

// The error text of every refusal.
inline constexpr const char* kPrecompiledChunkRefused = "binary chunks are not loaded: a script may load Lua text only";

// Whether a chunk is, or could be taken for, a precompiled one: it starts with the escape byte that starts every
// precompiled chunk, also behind a UTF-8 byte order mark and a first line starting with '#', which LuaJIT skips
// before it looks. Lua text never starts so, so no text is refused.
bool LooksPrecompiled(std::string_view Text);

// Replaces the base library's load, loadstring, loadfile and dofile by their text-only forms. The forms take the
// arguments LuaJIT's take: load and loadstring a text or a reader function, a chunk name, a mode and an
// environment table; loadfile a file name (none: standard input), a mode and an environment table. The base
// library must be open; its own loaders are left nowhere a script could find them.
void InstallTextLoaders(lua_State* L);

} // namespace qm
