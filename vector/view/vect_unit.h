// The vector objects' unit: its clipboard format, the memo editor's shortcuts, its start-up and shut-down, and the
// vector view the hook table hands to the image library.
#pragma once

#include "platform/base/component.h"
#include "platform/ui/controls/controls.h"

#include <array>
#include <cstdint>

// The memo editor's commands that have a shortcut, in the order of cvgMemoShortCuts.
enum TCVMemoShortCut : uint8_t
{
    cvsLEFTALIGN,
    cvsCENTERALIGN,
    cvsRIGHTALIGN,
    cvsJUSTIFIED,
    cvsCOPY,
    cvsCUT,
    cvsPASTE,
    cvsFONTSELECT,
    cvsBOLD,
    cvsITALIC,
    cvsUNDERLINE,
    cvsBACKCOLORSELECT,
};
inline constexpr size_t kMemoShortCutCount = 12;

// The clipboard format "CORVANE VECT" (0 before start-up).
extern constinit uint32_t CVVECTCLIPFORMAT;
// Set at start-up; a program may change them.
extern constinit std::array<TShortCut, kMemoShortCutCount> cvgMemoShortCuts;

// Registers the clipboard format, sets the shortcuts and starts an empty registry of user classes.
void CVInitialize_cvvect();
// Forgets the registered user classes.
void CVFinalize_cvvect();

namespace qm {

// A vector view without owner and without a window, for the hook table.
TComponentPtr<TComponent> CreateVectorView();

} // namespace qm
