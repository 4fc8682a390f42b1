// The unit hook table: fixed slots in start-up order, the image library's own units filled from the start.
#include "startup/component_hooks.h"

#include "codecs/compression/ccitt_tables.h"
#include "codecs/j2k/j2k.h"
#include "core/base/defs.h"
#include "processing/component/corvane_proc.h"
#include "render/cv_canvas.h"
#include "startup/startup.h"

#include <mutex>

namespace {

// The image library's units are called directly.
constinit qm::TUnitHookTable gUnitHooks = {{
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

constinit std::mutex gUnitHooksLock;

} // namespace

namespace qm {

TUnitHooks GetUnitHooks(TLibraryUnit Unit)
{
    const std::lock_guard guard(gUnitHooksLock);
    return Unit < kLibraryUnitCount ? gUnitHooks[Unit] : TUnitHooks{};
}

void SetUnitHooks(TLibraryUnit Unit, TUnitHooks Hooks)
{
    const std::lock_guard guard(gUnitHooksLock);
    if (Unit < kLibraryUnitCount)
        gUnitHooks[Unit] = Hooks;
}

TUnitHookTable UnitHookTable()
{
    const std::lock_guard guard(gUnitHooksLock);
    return gUnitHooks;
}

} // namespace qm
