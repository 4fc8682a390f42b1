// TLuaProcessWrap: ShowProgress and the class's registration table.
#include "script/lua_process_wrap.h"

const TLuaRegEntry<TLuaProcessWrap> TLuaProcessWrap::kMethods[] = {
    {"ShowProgress", &TLuaProcessWrap::ShowProgress},
    {"", nullptr},
};

TLuaProcessWrap::TLuaProcessWrap(lua_State* L) : Process(static_cast<TLuaProcess*>(lua_touserdata(L, 1))) {}

int TLuaProcessWrap::ShowProgress(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kIncorrect = "incorrect arguments to ShowProgress";
    // Every argument given must be a number; the count is not checked, and missing ones read as 0.
    for (int i = 1, count = LuaArgumentCount(L); i <= count; ++i)
        if (!lua_isnumber(L, LuaArgumentSlot(i))) {
            Error.Set(kIncorrect);
            return -1;
        }
    int32_t position = 0;
    int32_t total = 0;
    if (!qm::LuaArgToInt32(L, 1, position) || !qm::LuaArgToInt32(L, 2, total)) {
        Error.Set(kIncorrect);
        return -1;
    }
    Process->ShowProgress(position, total);
    return 0;
}
