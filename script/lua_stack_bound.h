// The bound on the C stack a run takes, and the run's message handler that puts the script's line before the
// error texts that name no place.
//
// A script recurses through C where a library function calls back into it: a string.gsub callback that calls
// string.gsub, a coroutine that resumes a new one, a table's __index read by os.time. Each round takes C stack.
// PUC Lua counts such calls (to two hundred) and raises "C stack overflow", but from inside the library function,
// so the text names no line; LuaJIT does not count them, and the recursion runs off the thread's stack. So in
// the LuaJIT build the library functions that call back are guarded (lua_image_jit.cpp): each first asks the
// run's bound whether the C stack it has taken is past it, and there raises the same text at the script's line.
#pragma once

#include "script/lua_api.h"

#include <cstddef>
#include <cstdint>

namespace qm {

// The error text of a run that went past its C stack bound (the one PUC Lua words the end of its own count with).
inline constexpr const char* kCStackOverflowText = "C stack overflow";
// The libraries' text for the end of the Lua stack, which LuaJIT's compiled code raises without a place.
inline constexpr const char* kStackOverflowText = "stack overflow";

// How deep into the C stack a run's guarded calls may go: Budget bytes below the frame that made the bound, or
// less where the thread's stack ends sooner (a margin is kept for the deepest round between two guards).
class TLuaStackBound
{
public:
    explicit TLuaStackBound(size_t Budget = kDefaultBudget) noexcept;

    // Whether the caller's frame lies past the bound, or Beyond bytes past it.
    bool Exhausted(size_t Beyond = 0) const noexcept;

    // What a run may take: well inside the smallest thread stack a caller gives, and about what PUC Lua's count
    // of two hundred C calls takes of it.
    static constexpr size_t kDefaultBudget = size_t{512} << 10;

private:
    uintptr_t FLowest = 0;
};

// Pushes a C function that returns whether Bound (which must outlive the state) is exhausted at the call.
void PushStackBoundCheck(lua_State* L, const TLuaStackBound& Bound);

// The name of the chunk the runner itself loads into a run's state (the LuaJIT build's picture methods and
// guards): a place in it means nothing to the script's author.
inline constexpr const char* kRunnerChunkName = "=TLuaImageWrap";

// The run's message handler: a text that is exactly kCStackOverflowText (PUC Lua's own, raised inside a library
// function) or kStackOverflowText gets the script's innermost line put before it (that of a frame outside the
// runner's chunk: where the script's frames were all tail calls, there is none, and the text stays as it is);
// every other error value stays as it is.
int AddScriptPosition(lua_State* L);

} // namespace qm
