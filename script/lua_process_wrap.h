// TLuaProcessWrap: the script class over the run's progress object; its one method is ShowProgress.
#pragma once

#include "script/lua_class.h"
#include "script/lua_process.h"

class TLuaProcessWrap
{
public:
    static constexpr char kClassName[] = "TLuaProcessWrap";
    static constexpr const char* kHandleError = "TLuaProcessWrap can only wrap procObj";
    static const TLuaRegEntry<TLuaProcessWrap> kMethods[];

    // Wraps the progress object given as light user data in slot 1.
    explicit TLuaProcessWrap(lua_State* L);

    int ShowProgress(lua_State* L, TLuaError& Error);

    TLuaProcess* Process;
};
