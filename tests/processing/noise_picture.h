// Noise pictures for the comparison and transform tests: no two neighbouring pixels alike.
#pragma once

#include "core/bitmap/bitmap.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qm::test {

// A cv24RGB picture of noise: greys (red = green = blue) from one sequence, or blue, green and red from the
// sequences of Seed, Seed + 1 and Seed + 2.
inline void NoisePicture(TCVBitmap& b, int32_t width, int32_t height, uint32_t seed, bool grey)
{
    ASSERT_TRUE(b.Allocate(width, height, cv24RGB));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t first = NoiseLevel(x, y, seed);
            b.SetPixels_cv24RGB(x, y,
                                grey ? TRGB{first, first, first}
                                     : TRGB{first, NoiseLevel(x, y, seed + 1), NoiseLevel(x, y, seed + 2)});
        }
}

} // namespace qm::test
