// The library's start-up and shut-down, and the globals of the utilities unit that start-up sets.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// The operating-system version the library adapts to. This platform is none of them.
enum TCVOpSys : uint8_t
{
    cvosUnknown,
    cvosWin95,
    cvosWin98,
    cvosWinME,
    cvosWinNT4,
    cvosWin2000,
    cvosWinXP,
    cvosWin2003,
    cvosWinVista,
};

// Places a dialog of the library (given by its window handle) instead of the library's own centring.
using TCVDialogCenter = void (*)(HWND Window);

// Set by start-up: always cvosUnknown here.
extern constinit TCVOpSys cvgOpSys;
// When set, the library's dialogs call it to place themselves; start-up clears it.
extern constinit TCVDialogCenter CVDefDialogCenter;

// Starts the library: the first call runs every unit's initialiser in the fixed order of the unit table
// (startup/library_units.h), later ones only count. When an initialiser throws, the units started before it are
// stopped again (last first), the exception passes on and the library stays stopped.
void CVInitializeCorvane();
// Ends one start-up; the one that matches the first runs the finalisers of the started units, last first, and a
// start-up after it starts the library afresh. Without a running start-up it does nothing at all.
void CVFinalizeCorvane();

// The utilities unit's own initialiser and finaliser, run by the two above.
void CVInitialize_qucvutils();
void CVFinalize_qucvutils();

namespace qm {

// The number of start-ups not yet matched by a shut-down.
int32_t LibraryStartCount();

} // namespace qm
