// The picture the image benchmarks work on: noise over gradients, so no routine meets long runs of equal bytes.
#pragma once

#include "core/bitmap/bitmap.h"

#include <cstdint>

namespace qm::bench {

// Paints a cv24RGB picture with the same pixels every time.
inline void PaintNoisyGradients(TCVBitmap& bitmap)
{
    uint32_t state = 12345;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanLine(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            state = state * 1664525u + 1013904223u;
            const auto noise = static_cast<uint8_t>(state >> 27);
            row[3 * x] = static_cast<uint8_t>(x / 7 + noise);
            row[3 * x + 1] = static_cast<uint8_t>(y / 5 + noise);
            row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + noise);
        }
    }
}

} // namespace qm::bench
