// Conversion of runs of pixels between the codecs' colour spaces: the replaceable converter and its default.
#pragma once

#include <cstdint>
#include <memory>

#include "core/colour/icc.h"

// The colour profiles of the picture being read or written, as a conversion uses them; a null member is a
// profile the picture does not have. Output is the slot of the target profile rather than the profile, because
// the target is made (sRGB) only when a conversion goes through profiles, and it stays in the slot so that the
// transform the picture's profile caches for it serves the next run as well.
struct TCVColourProfiles
{
    TCVICC* Input = nullptr;
    TCVICC* Default = nullptr;
    std::unique_ptr<TCVICC>* Output = nullptr;
};

// The profile in Slot, made the built-in sRGB profile first when the slot is empty.
TCVICC* CVOutputProfile(std::unique_ptr<TCVICC>& Slot);

// Converts Count pixels of the run Input, in InputColorSpace, into the run Output, in OutputColorSpace, through
// Profiles where they allow it (all null: by the fixed conversions only).
using TCVConvertColorFunction = void (*)(const void* InputScanline, TCVColorSpace InputColorSpace, void* OutputScanline,
                                         TCVColorSpace OutputColorSpace, int32_t Count,
                                         const TCVColourProfiles& Profiles);

// The converter every codec calls. It starts as CVDefaultConvertColorFunction, and the I/O unit's start-up sets it
// to that again; a program may install its own while no work runs.
extern constinit TCVConvertColorFunction CVConvertColorFunction;

// The default converter.
//
// With cvgEnableCMS on, the picture's profile (Input when it is valid or there is no Default, else Default)
// converts the run towards the Output profile (made sRGB when its slot is empty; no slot, no conversion through
// profiles), when the picture's profile is valid and has not been applied already. The transform stays cached in the
// profile for the next run.
//
// Otherwise, or when the profiles cannot convert these colour spaces, a fixed conversion runs: RGB, BGR, CMYK,
// six-byte CMYK, CIE Lab, both 48-bit orders and YCbCr to BGR; BGR to BGR, CMYK, CIE Lab and grey. Any other pair
// leaves Output as it was. Input is only read (six-byte CMYK ink is inverted on the way, not in the run). Output
// may be Input itself when its pixels are no larger than Input's.
void CVDefaultConvertColorFunction(const void* InputScanline, TCVColorSpace InputColorSpace, void* OutputScanline,
                                   TCVColorSpace OutputColorSpace, int32_t Count, const TCVColourProfiles& Profiles);
