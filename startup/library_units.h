// The units start-up runs: the image library's own, and the component units of the hook table.
#pragma once

#include "core/base/component_hooks.h"

namespace qm {

// What start-up runs for Unit: its slot in the hook table when the slot is filled, else the image library's own
// procedures for it (none for a component unit). Safe on any thread.
TUnitHooks GetUnitHooks(TLibraryUnit Unit);
// All twelve, from one consistent copy of the hook table.
TUnitHookTable UnitHookTable();

} // namespace qm
