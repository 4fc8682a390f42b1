// TLuaProcess: the progress relay.
#include "script/lua_process.h"

void TLuaProcess::ShowProgress(int32_t Position, int32_t Total)
{
    if (Callback)
        Callback(Position, Total);
}
