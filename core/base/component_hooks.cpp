// The hook table under its one lock.
#include "core/base/component_hooks.h"

#include <mutex>

namespace {

// Keeps one process-wide hook table that leaves this unit only as a copy or, for the length of a
// Change call, as a reference under the lock.
constinit std::mutex gHooksLock;
// Constant initialisation makes the table usable from other units' static initialisers.
constinit qm::TComponentHooks gHooks{};

} // namespace

namespace qm {

TComponentHooks ComponentHooks()
{
    const std::lock_guard guard(gHooksLock);
    return gHooks;
}

void SetComponentHooks(const TComponentHooks& Hooks)
{
    const std::lock_guard guard(gHooksLock);
    gHooks = Hooks;
}

void ChangeComponentHooks(const std::function<void(TComponentHooks&)>& Change)
{
    const std::lock_guard guard(gHooksLock);
    // The mutex is not recursive, so a Change that called back into these functions would lock it
    // twice.
    Change(gHooks);
}

void SetUnitHooks(TLibraryUnit Unit, TUnitHooks Hooks)
{
    if (Unit < kLibraryUnitCount)
        ChangeComponentHooks([Unit, Hooks](TComponentHooks& Table) { Table.Units[Unit] = Hooks; });
}

} // namespace qm
