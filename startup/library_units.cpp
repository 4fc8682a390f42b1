// The image library's own units in their places of the start-up order, under the hook table's slots.
#include "startup/library_units.h"

#include "codecs/compression/ccitt_tables.h"
#include "codecs/j2k/j2k.h"
#include "core/base/defs.h"
#include "processing/component/corvane_proc.h"
#include "render/cv_canvas.h"
#include "startup/startup.h"

namespace {

// Called directly: start-up ranks above all of them.
constexpr qm::TUnitHookTable kLibraryUnits = {{
    {&CVInitialize_cvgdiplus, &CVFinalize_cvgdiplus},     // luGdiPlus
    {&CVInitialize_qucvdefs, &CVFinalize_qucvdefs},       // luDefs
    {&CVInitialize_qucvutils, &CVFinalize_qucvutils},     // luUtils
    {&CVInitialize_cvj2000, &CVFinalize_cvj2000},         // luJ2000
    {},                                                   // luVect
    {},                                                   // luCorvaneIO
    {&CVInitialize_corvaneproc, &CVFinalize_corvaneproc}, // luCorvaneProc
    {},                                                   // luCorvaneView
    {&CVInitialize_tifccitt, &CVFinalize_tifccitt},       // luTifCCITT
    {},                                                   // luTextC
    {},                                                   // luWIA
    {},                                                   // luPresetImages
}};

qm::TUnitHooks Effective(const qm::TUnitHookTable& Slots, size_t Unit)
{
    return Slots[Unit].IsEmpty() ? kLibraryUnits[Unit] : Slots[Unit];
}

} // namespace

namespace qm {

TUnitHooks GetUnitHooks(TLibraryUnit Unit)
{
    if (Unit >= kLibraryUnitCount)
        return {};
    return Effective(ComponentHooks().Units, Unit);
}

TUnitHookTable UnitHookTable()
{
    const TUnitHookTable slots = ComponentHooks().Units;
    TUnitHookTable units{};
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = Effective(slots, i);
    return units;
}

} // namespace qm
