// TLuaMemoryBudget: the counting allocator.
#include "script/lua_memory_budget.h"

#include <cstdio>
#include <cstdlib>

namespace qm {

namespace {

// What the libraries' own states do on an error outside any protected call: say so before the process ends.
int Panic(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", text != nullptr ? text : "?");
    return 0;
}

} // namespace

lua_State* TLuaMemoryBudget::NewState() noexcept
{
    lua_State* L = lua_newstate(Allocate, this);
    if (L != nullptr)
        lua_atpanic(L, Panic);
    return L;
}

// The libraries' allocator contract: a block of OldSize bytes (none when Block is null) becomes one of NewSize
// bytes, freed at 0; null refuses, leaving the block as it was. A block that shrinks is never refused.
void* TLuaMemoryBudget::Allocate(void* Budget, void* Block, size_t OldSize, size_t NewSize) noexcept
{
    auto& budget = *static_cast<TLuaMemoryBudget*>(Budget);
    const size_t held = Block != nullptr ? OldSize : 0;
    if (NewSize == 0) {
        std::free(Block);
        budget.FUsed -= held;
        return nullptr;
    }
    if (NewSize > held && NewSize - held > budget.FLimit - budget.FUsed)
        return nullptr;
    void* block = std::realloc(Block, NewSize);
    if (block == nullptr)
        return NewSize <= held ? Block : nullptr;
    budget.FUsed = budget.FUsed - held + NewSize;
    return block;
}

} // namespace qm
