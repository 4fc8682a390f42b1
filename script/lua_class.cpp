// The run's handles, and the plain frames that raise errors for the script classes.
#include "script/lua_class.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The handles of every open state, outside the state: what a script reaches (the registry too, through the
// debug library) it can change, and a handle recorded there could be made to stand for another class's object.
// A state is known by its registry table, which all its threads share.
struct THandleEntry
{
    const void* State;
    void* Handle;
    const char* ClassName;
};

std::mutex gHandlesMutex;
std::vector<THandleEntry> gHandles;

const void* StateKey(lua_State* L)
{
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const void* key = lua_topointer(L, -1);
    lua_pop(L, 1);
    return key;
}

bool Record(const THandleEntry& Entry) noexcept
{
    try {
        const std::lock_guard lock(gHandlesMutex);
        gHandles.push_back(Entry);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

namespace qm {

void RegisterLuaHandle(lua_State* L, void* Handle, const char* ClassName)
{
    if (!Record({StateKey(L), Handle, ClassName}))
        RaiseLuaText(L, "not enough memory");
}

bool IsLuaHandleOf(lua_State* L, int Index, const char* ClassName)
{
    if (lua_type(L, Index) != LUA_TLIGHTUSERDATA)
        return false;
    const THandleEntry wanted{StateKey(L), lua_touserdata(L, Index), ClassName};
    const std::lock_guard lock(gHandlesMutex);
    return std::any_of(gHandles.begin(), gHandles.end(), [&](const THandleEntry& e) {
        return e.State == wanted.State && e.Handle == wanted.Handle && std::strcmp(e.ClassName, wanted.ClassName) == 0;
    });
}

void ForgetLuaHandles(lua_State* L)
{
    const void* state = StateKey(L);
    const std::lock_guard lock(gHandlesMutex);
    std::erase_if(gHandles, [state](const THandleEntry& e) { return e.State == state; });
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
