// The run's handles in the registry, and the plain frames that raise errors for the script classes.
#include "script/lua_class.h"

#include <cstring>

namespace {

// Its address is the registry key of the table that maps each run handle to the class that may wrap it.
constinit const char kRunHandlesKey = 0;

} // namespace

namespace qm {

void RegisterLuaHandle(lua_State* L, void* Handle, const char* ClassName)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kRunHandlesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kRunHandlesKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, Handle);
    lua_pushstring(L, ClassName);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool IsLuaHandleOf(lua_State* L, int Index, const char* ClassName)
{
    if (lua_type(L, Index) != LUA_TLIGHTUSERDATA)
        return false;
    void* handle = lua_touserdata(L, Index);
    lua_pushlightuserdata(L, const_cast<char*>(&kRunHandlesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool recorded = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, handle);
        lua_rawget(L, -2);
        recorded = lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), ClassName) == 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return recorded;
}

int LuaCollect(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(TLuaObjectBlock))
        return 0;
    auto* block = static_cast<TLuaObjectBlock*>(lua_touserdata(L, 1));
    void* wrapper = block->Wrapper;
    block->Wrapper = nullptr;
    if (wrapper != nullptr)
        block->Free(wrapper);
    return 0;
}

int RaiseLuaText(lua_State* L, const char* Text)
{
    lua_pushstring(L, Text);
    return lua_error(L);
}

int RaiseLuaError(lua_State* L, const TLuaError& Error)
{
    return RaiseLuaText(L, Error.Text);
}

} // namespace qm
