// The component layer's unit slots in the library's start-up: the view unit's start-up and shut-down.
#include "core/component_hooks.h"
#include "view/view_unit.h"

void CVRegisterComponentUnits()
{
    qm::SetUnitHooks(qm::luCorvaneView, {&CVInitialize_corvaneview, &CVFinalize_corvaneview});
}
