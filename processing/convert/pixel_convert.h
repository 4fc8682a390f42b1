// The conversion matrix of TCVBitmap: the ordered-dither entry of a pixel and which format pairs convert directly
// or through cv24RGB. The container declares its conversions; they are defined here, above it, because they
// dither and quantise.
#pragma once

#include "core/base/defs.h"
#include "core/base/pixel_values.h"

#include <cstdint>

namespace qm {

// The ordered-dither entry of pixel (X, Y): BWORDERPATTERN[X mod 8][Y mod 8].
int32_t OrderedDitherEntry(int64_t X, int64_t Y);

// How a pixel format reaches another: not at all (the same format, or cvnull on either side), by one pass over
// the rows, or by first turning the source itself into cv24RGB and converting from there.
enum class TConversionRoute : uint8_t
{
    None,
    Direct,
    Via24,
};

TConversionRoute ConversionRoute(TCVPixelFormat From, TCVPixelFormat To);

} // namespace qm
