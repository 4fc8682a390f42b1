// The hook table through which the image library starts and stops the units of the layers above it.
#pragma once

#include <array>
#include <cstdint>

// A unit's initialiser or finaliser.
using TCVUnitProc = void (*)();

// Fills the slots of the component units (I/O, views, vector objects, WIA, preset thumbnails). Defined once, by
// the components layer: the application and the component tests call it before CVInitializeCorvane. The image
// library never calls it, so a program without components links without it.
void CVRegisterComponentUnits();

namespace qm {

// The units that keep global state, in the order the library starts them; it stops them in the reverse order.
enum TLibraryUnit : uint8_t
{
    luGdiPlus,      // drawing canvas
    luDefs,         // shared definitions
    luUtils,        // utilities: operating system, dialog placement, memory threshold, cosine table
    luJ2000,        // JPEG 2000 glue
    luVect,         // vector objects
    luCorvaneIO,    // I/O component
    luCorvaneProc,  // processing component
    luCorvaneView,  // views
    luTifCCITT,     // CCITT decoding trees
    luTextC,        // text editor of the vector objects
    luWIA,          // WIA acquisition
    luPresetImages, // preset thumbnails
};

inline constexpr int32_t kLibraryUnitCount = 12;

// One slot: either procedure may be empty, and an empty one is skipped.
struct TUnitHooks
{
    TCVUnitProc Initialize = nullptr;
    TCVUnitProc Finalize = nullptr;
};

using TUnitHookTable = std::array<TUnitHooks, kLibraryUnitCount>;

// The slots of the image library's own units are filled from the start; the others are empty until
// CVRegisterComponentUnits fills them. Safe on any thread.
TUnitHooks GetUnitHooks(TLibraryUnit Unit);
void SetUnitHooks(TLibraryUnit Unit, TUnitHooks Hooks);
// All twelve slots at once, as one consistent copy.
TUnitHookTable UnitHookTable();

} // namespace qm
