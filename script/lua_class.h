// The machinery that makes a C++ wrapper class a script class: registration tables, the class table with its
// constructor, the hidden metatable, the method dispatcher, and the run's handles a class may wrap.
//
// A Lua error unwinds with longjmp under PUC Lua: it skips C++ destructors, and a C++ exception must not cross
// a Lua frame. So every function Lua calls here is a plain frame that holds nothing with a destructor; the C++
// work happens in noexcept helpers that catch every exception and hand back a text, which the plain frame
// raises. The methods themselves call only Lua functions that cannot raise (reading arguments, pushing
// numbers and booleans).
#pragma once

#include "script/lua_api.h"
#include "script/lua_arguments.h"

#include <exception>

// A method of wrapper class W: reads its arguments (LuaArgumentSlot), pushes its results and returns their
// count, or returns -1 with the error text set.
template <class W>
using TLuaMethod = int (W::*)(lua_State* L, TLuaError& Error);

// One entry of a class's registration table; the table ends with an entry whose name is empty.
template <class W>
struct TLuaRegEntry
{
    const char* Name;
    TLuaMethod<W> Method;
};

namespace qm {

// What a script object's full user data holds: the wrapper, the class it belongs to, and how to free it (so
// that it is freed whichever class's collector runs on it, should the debug library swap metatables).
struct TLuaObjectBlock
{
    const char* ClassName;
    void* Wrapper;
    void (*Free)(void* Wrapper);
};

// Records Handle (a run object published as light user data) as one that ClassName may wrap in the state of L;
// the record lives outside the state, out of the scripts' reach. Raises on running out of memory: call it in
// protected mode.
void RegisterLuaHandle(lua_State* L, void* Handle, const char* ClassName);

// True when the value at Index is light user data that RegisterLuaHandle recorded for ClassName in this state.
// Never raises.
bool IsLuaHandleOf(lua_State* L, int Index, const char* ClassName);

// Drops the records of the state of L; call it before closing the state, so that a later state that happens
// to get the same addresses starts with none.
void ForgetLuaHandles(lua_State* L);

// The wrapper of the script object at Index, or null unless the value there is an object of ClassName, which
// is the class's own kClassName: an array member, so one object with one address in every file that asks (a
// pointer to a literal may differ from file to file). The
// block's own class tells, not the metatable, which the debug library can change: only the constructor makes
// full user data of the block's size (light user data has a length of 0). Never raises.
inline void* LuaObjectWrapper(lua_State* L, int Index, const char* ClassName)
{
    const auto* block = static_cast<const TLuaObjectBlock*>(lua_touserdata(L, Index));
    if (block == nullptr || lua_objlen(L, Index) != sizeof(TLuaObjectBlock) || block->ClassName != ClassName)
        return nullptr;
    return block->Wrapper;
}

// Raise Text, or Error's text, as the error value; they never return.
int RaiseLuaText(lua_State* L, const char* Text);
int RaiseLuaError(lua_State* L, const TLuaError& Error);

template <class W>
void FreeLuaWrapper(void* Wrapper)
{
    delete static_cast<W*>(Wrapper);
}

template <class W>
W* NewLuaWrapper(lua_State* L) noexcept
{
    try {
        return new W(L);
    } catch (...) {
        return nullptr;
    }
}

template <class W>
int CallLuaMethod(W& Wrapper, TLuaMethod<W> Method, lua_State* L, TLuaError& Error) noexcept
{
    try {
        return (Wrapper.*Method)(L, Error);
    } catch (const std::exception& e) {
        Error.Set(e.what());
    } catch (...) {
        Error.Set("An unknown failure ended the method");
    }
    return -1;
}

// The constructor: reached by calling the class table with a handle, or its "new" with colon syntax.
template <class W>
int LuaConstruct(lua_State* L)
{
    if (lua_gettop(L) > 0)
        lua_remove(L, 1);
    if (!IsLuaHandleOf(L, 1, W::kClassName))
        return RaiseLuaText(L, W::kHandleError);
    auto* block = static_cast<TLuaObjectBlock*>(lua_newuserdata(L, sizeof(TLuaObjectBlock)));
    block->ClassName = W::kClassName;
    block->Wrapper = nullptr;
    block->Free = FreeLuaWrapper<W>;
    // The metatable first: from here on the collector frees whatever the block comes to hold.
    luaL_getmetatable(L, W::kClassName);
    lua_setmetatable(L, -2);
    block->Wrapper = NewLuaWrapper<W>(L);
    if (block->Wrapper == nullptr)
        return RaiseLuaText(L, "not enough memory");
    return 1;
}

// The method dispatcher: upvalue 1 is the registration entry.
template <class W>
int LuaDispatch(lua_State* L)
{
    auto* wrapper = static_cast<W*>(LuaObjectWrapper(L, 1, W::kClassName));
    if (wrapper == nullptr)
        return luaL_typerror(L, 1, W::kClassName);
    const auto* entry = static_cast<const TLuaRegEntry<W>*>(lua_touserdata(L, lua_upvalueindex(1)));
    TLuaError error;
    const int count = CallLuaMethod(*wrapper, entry->Method, L, error);
    return count >= 0 ? count : RaiseLuaError(L, error);
}

// __tostring: the class name and the wrapper's address.
template <class W>
int LuaToString(lua_State* L)
{
    auto* wrapper = static_cast<W*>(LuaObjectWrapper(L, 1, W::kClassName));
    if (wrapper == nullptr)
        return luaL_typerror(L, 1, W::kClassName);
    lua_pushfstring(L, "%s (%p)", W::kClassName, static_cast<void*>(wrapper));
    return 1;
}

// __gc: frees the wrapper, once; the run object behind it belongs to the run. Only the script classes make
// full user data of this size.
int LuaCollect(lua_State* L);

} // namespace qm

// Builds script class W (named W::kClassName) from Table: the global method table M, the registered metatable that
// hides itself behind M, the constructor reached through M's own metatable, and one dispatcher closure per entry.
// Leaves the stack as it found it. Raises on running out of memory: call it in protected mode.
template <class W>
void RegisterLuaClass(lua_State* L, const TLuaRegEntry<W>* Table)
{
    const char* Name = W::kClassName;
    lua_newtable(L);
    const int methods = lua_gettop(L);
    luaL_newmetatable(L, Name);
    const int meta = lua_gettop(L);
    lua_pushvalue(L, methods);
    lua_setfield(L, LUA_GLOBALSINDEX, Name);

    lua_pushvalue(L, methods);
    lua_setfield(L, meta, "__metatable");
    lua_pushvalue(L, methods);
    lua_setfield(L, meta, "__index");
    lua_pushcfunction(L, qm::LuaToString<W>);
    lua_setfield(L, meta, "__tostring");
    lua_pushcfunction(L, qm::LuaCollect);
    lua_setfield(L, meta, "__gc");

    lua_newtable(L);
    lua_pushcfunction(L, qm::LuaConstruct<W>);
    lua_pushvalue(L, -1);
    lua_setfield(L, methods, "new");
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, methods);

    for (const TLuaRegEntry<W>* entry = Table; entry->Name[0] != '\0'; ++entry) {
        lua_pushlightuserdata(L, const_cast<TLuaRegEntry<W>*>(entry));
        lua_pushcclosure(L, qm::LuaDispatch<W>, 1);
        lua_setfield(L, methods, entry->Name);
    }
    lua_settop(L, methods - 1);
}
