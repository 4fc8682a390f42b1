// TLuaStackBound: where the thread's stack lies, and the run's message handler.
#include "script/lua_stack_bound.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace {

// Kept below the bound for the deepest round between two guards: a library function with its buffer, the
// calls into the interpreter and the error's raising.
constexpr uintptr_t kMargin = uintptr_t{128} << 10;

uintptr_t FrameAddress() noexcept
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// The lowest address of the calling thread's stack, or 0 when the thread cannot say.
uintptr_t StackBottom() noexcept
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* bottom = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &bottom, &size) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<uintptr_t>(bottom) : 0;
}

int BoundExhausted(lua_State* L)
{
    const auto* bound = static_cast<const qm::TLuaStackBound*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushboolean(L, bound->Exhausted());
    return 1;
}

} // namespace

namespace qm {

TLuaStackBound::TLuaStackBound(size_t Budget) noexcept
{
    // The stack grows down on every machine the program is built for.
    const uintptr_t here = FrameAddress();
    FLowest = here > Budget ? here - Budget : 0;
    const uintptr_t bottom = StackBottom();
    if (bottom != 0 && bottom < here)
        FLowest = std::max(FLowest, std::min(here, bottom + kMargin));
}

bool TLuaStackBound::Exhausted(size_t Beyond) const noexcept
{
    return FrameAddress() + Beyond < FLowest;
}

void PushStackBoundCheck(lua_State* L, const TLuaStackBound& Bound)
{
    lua_pushlightuserdata(L, const_cast<TLuaStackBound*>(&Bound));
    lua_pushcclosure(L, BoundExhausted, 1);
}

int AddScriptPosition(lua_State* L)
{
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    if (text == nullptr || (std::strcmp(text, kCStackOverflowText) != 0 && std::strcmp(text, kStackOverflowText) != 0))
        return 1;
    lua_Debug frame;
    for (int level = 1; lua_getstack(L, level, &frame) != 0; ++level)
        if (lua_getinfo(L, "Sl", &frame) != 0 && frame.currentline > 0 &&
            std::strcmp(frame.source, kRunnerChunkName) != 0) {
            lua_pushfstring(L, "%s:%d: %s", frame.short_src, frame.currentline, text);
            return 1;
        }
    return 1;
}

} // namespace qm
