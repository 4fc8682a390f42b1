// The text-only loaders: the check for precompiled chunks, and load, loadstring, loadfile and dofile around it.
//
// Every function Lua calls here is a plain frame that holds nothing with a destructor (see lua_class.h).
#include "script/lua_text_loaders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kWrongMode = "attempt to load chunk with wrong mode";
constexpr const char* kReaderResult = "reader function must return a string";

// Loads Whole without its first Skip bytes; refuses a precompiled chunk and, with a mode that names no text, any.
int LoadText(lua_State* L, std::string_view Whole, size_t Skip, const char* ChunkName, const char* Mode)
{
    if (Mode != nullptr && std::strchr(Mode, 't') == nullptr) {
        lua_pushstring(L, kWrongMode);
        return LUA_ERRSYNTAX;
    }
    if (qm::LooksPrecompiled(Whole)) {
        lua_pushstring(L, qm::kPrecompiledChunkRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, Whole.data() + Skip, Whole.size() - Skip, ChunkName);
}

// What the loaders return: the chunk's function, with the table at EnvIndex (if there is one) as its
// environment, or nil and the error text.
int LoadResult(lua_State* L, int Status, int EnvIndex)
{
    if (Status == 0) {
        if (lua_istable(L, EnvIndex)) {
            lua_pushvalue(L, EnvIndex);
            lua_setfenv(L, -2);
        }
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load and loadstring: (chunk [, chunkname [, mode [, env]]]), the chunk a text or a function that gives it in
// pieces, the last one nil or empty. A reader's error is a load error, as the libraries have it.
int TextLoad(lua_State* L)
{
    constexpr int kEnv = 4;
    const char* mode = luaL_optstring(L, 3, nullptr);
    if (lua_isstring(L, 1)) {
        size_t size = 0;
        const char* text = lua_tolstring(L, 1, &size);
        const char* name = luaL_optstring(L, 2, text);
        return LoadResult(L, LoadText(L, {text, size}, 0, name, mode), kEnv);
    }
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, kEnv);
    luaL_Buffer pieces;
    luaL_buffinit(L, &pieces);
    for (;;) {
        lua_pushvalue(L, 1);
        if (lua_pcall(L, 0, 1, 0) != 0)
            return LoadResult(L, LUA_ERRRUN, kEnv);
        if (lua_isnil(L, -1))
            break;
        if (!lua_isstring(L, -1)) {
            lua_pushstring(L, kReaderResult);
            return LoadResult(L, LUA_ERRRUN, kEnv);
        }
        if (lua_objlen(L, -1) == 0)
            break;
        luaL_addvalue(&pieces);
    }
    lua_pop(L, 1);
    luaL_pushresult(&pieces);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    return LoadResult(L, LoadText(L, {text, size}, 0, name, mode), kEnv);
}

// Reads the whole file (a FILE* at index 1, its chunk name at 2) into a string; in protected mode, so that the
// caller closes the file whatever happens.
int ReadWholeFile(lua_State* L)
{
    auto* file = static_cast<FILE*>(lua_touserdata(L, 1));
    luaL_Buffer content;
    luaL_buffinit(L, &content);
    size_t read = 0;
    do {
        read = std::fread(luaL_prepbuffer(&content), 1, LUAL_BUFFERSIZE, file);
        luaL_addsize(&content, read);
    } while (read == LUAL_BUFFERSIZE);
    if (std::ferror(file) != 0)
        return luaL_error(L, "cannot read %s", lua_tostring(L, 2) + 1);
    luaL_pushresult(&content);
    return 1;
}

// Loads a file (nil: standard input) as loadfile does, leaving the chunk's function or the error text in place
// of nothing. A first line starting with '#' is skipped, its line ending kept so that the lines keep their
// numbers.
int LoadFile(lua_State* L, const char* FileName, const char* Mode)
{
    if (FileName != nullptr)
        lua_pushfstring(L, "@%s", FileName);
    else
        lua_pushliteral(L, "=stdin");
    const int nameIndex = lua_gettop(L);
    lua_pushcfunction(L, ReadWholeFile);
    FILE* file = FileName != nullptr ? std::fopen(FileName, "rb") : stdin;
    int status = LUA_ERRFILE;
    if (file == nullptr) {
        const char* reason = std::strerror(errno);
        lua_pushfstring(L, "cannot open %s: %s", FileName, reason);
    } else {
        lua_pushlightuserdata(L, file);
        lua_pushvalue(L, nameIndex);
        status = lua_pcall(L, 2, 1, 0);
        if (file != stdin)
            std::fclose(file);
    }
    if (status == 0) {
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        const std::string_view whole(text, size);
        const size_t skip = whole.starts_with('#') ? std::min(whole.find_first_of("\r\n"), size) : 0;
        status = LoadText(L, whole, skip, lua_tostring(L, nameIndex), Mode);
    }
    lua_replace(L, nameIndex);
    lua_settop(L, nameIndex);
    return status;
}

// loadfile ([filename [, mode [, env]]]).
int TextLoadFile(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    const char* mode = luaL_optstring(L, 2, nullptr);
    lua_settop(L, 3);
    return LoadResult(L, LoadFile(L, name, mode), 3);
}

// dofile ([filename]): runs the file's chunk and returns what it returns; a load error is raised.
int TextDoFile(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (LoadFile(L, name, nullptr) != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

} // namespace

namespace qm {

bool LooksPrecompiled(std::string_view Text)
{
    // The first byte of every precompiled chunk, PUC Lua's and LuaJIT's alike.
    constexpr char kPrecompiledMark = '\033';
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    if (Text.starts_with('#')) {
        const size_t next = Text.find_first_not_of("\r\n", Text.find_first_of("\r\n"));
        Text.remove_prefix(next == std::string_view::npos ? Text.size() : next);
    }
    return Text.starts_with(kPrecompiledMark);
}

void InstallTextLoaders(lua_State* L)
{
    const luaL_Reg loaders[] = {
        {"load", TextLoad}, {"loadstring", TextLoad}, {"loadfile", TextLoadFile}, {"dofile", TextDoFile}};
    for (const luaL_Reg& loader : loaders) {
        lua_pushcfunction(L, loader.func);
        lua_setfield(L, LUA_GLOBALSINDEX, loader.name);
    }
}

} // namespace qm
