// Conversion of runs of pixels between the codecs' colour spaces: the replaceable converter and its default.
#pragma once

#include <cstdint>

#include "core/colour/icc.h"

class TIOParamsVals;

// Converts Count pixels of the run Input, in InputColorSpace, into the run Output, in OutputColorSpace. IOParams,
// when given, offers the colour profiles of the picture being read or written.
using TCVConvertColorFunction = void (*)(const void* InputScanline, TCVColorSpace InputColorSpace, void* OutputScanline,
                                         TCVColorSpace OutputColorSpace, int32_t Count, TIOParamsVals* IOParams);

// The converter every codec calls. It starts as CVDefaultConvertColorFunction, and the I/O unit's start-up sets it
// to that again; a program may install its own while no work runs.
extern constinit TCVConvertColorFunction CVConvertColorFunction;

// The default converter.
//
// With cvgEnableCMS on and IOParams given, the picture's profile (InputICC when it is valid or there is no
// DefaultICC, else DefaultICC) converts the run towards IOParams' OutputICC (sRGB unless set), when that profile
// is valid and has not been applied already. The transform stays cached in the profile for the next run.
//
// Otherwise, or when the profiles cannot convert these colour spaces, a fixed conversion runs: RGB, BGR, CMYK,
// six-byte CMYK, CIE Lab, both 48-bit orders and YCbCr to BGR; BGR to BGR, CMYK, CIE Lab and grey. Any other pair
// leaves Output as it was. Input is only read (six-byte CMYK ink is inverted on the way, not in the run). Output
// may be Input itself when its pixels are no larger than Input's.
void CVDefaultConvertColorFunction(const void* InputScanline, TCVColorSpace InputColorSpace, void* OutputScanline,
                                   TCVColorSpace OutputColorSpace, int32_t Count, TIOParamsVals* IOParams);
