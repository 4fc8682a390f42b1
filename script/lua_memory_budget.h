// The memory a run's Lua state may hold: the state's allocator counts what it hands out and refuses what would go
// past the budget, so that a script that keeps allocating fails with the libraries' "not enough memory" (an error
// like any other, which the script may catch and go on from) instead of taking the machine's memory.
#pragma once

#include "script/lua_api.h"

#include <cstddef>

namespace qm {

class TLuaMemoryBudget
{
public:
    explicit TLuaMemoryBudget(size_t Limit) noexcept : FLimit(Limit) {}
    TLuaMemoryBudget(const TLuaMemoryBudget&) = delete;
    TLuaMemoryBudget& operator=(const TLuaMemoryBudget&) = delete;

    // A new state whose every allocation goes through this budget, which must outlive it; null when even the
    // state itself does not fit.
    lua_State* NewState() noexcept;

    // The bytes the state holds now.
    size_t GetUsed() const noexcept { return FUsed; }

private:
    static void* Allocate(void* Budget, void* Block, size_t OldSize, size_t NewSize) noexcept;

    size_t FLimit;
    size_t FUsed = 0;
};

} // namespace qm
