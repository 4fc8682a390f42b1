// The component layer's unit slots in the library's start-up: the I/O unit's and the view unit's.
#include "io/io_unit.h"
#include "startup/component_hooks.h"
#include "view/view_unit.h"

void CVRegisterComponentUnits()
{
    qm::RegisterIOUnit();
    qm::SetUnitHooks(qm::luCorvaneView, {&CVInitialize_corvaneview, &CVFinalize_corvaneview});
}
