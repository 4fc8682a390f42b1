// Comparison of two pictures by the colour each pixel reads as, whatever their pixel formats.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <cstdint>

namespace qm::test {

// Whether A and B have one size and the same colour at every pixel.
inline bool SameColours(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB a = A.GetPixels(x, y);
            const TRGB b = B.GetPixels(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                return false;
        }
    return true;
}

} // namespace qm::test
