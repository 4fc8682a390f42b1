// A scanned picture against scanimage's page of the same device and options.
#pragma once

#include "core/bitmap/bitmap.h"
#include "tests/support/netpbm.h"

#include <gtest/gtest.h>

namespace qm::test {

// The picture equals the Netpbm file's, pixel by pixel (PBM: 1 is black).
inline void ExpectEqualsNetpbm(TCVBitmap& Bitmap, const TNetpbm& Reference)
{
    ASSERT_EQ(Bitmap.GetWidth(), Reference.Width);
    ASSERT_EQ(Bitmap.GetHeight(), Reference.Height);
    ASSERT_TRUE(Bitmap.SetPixelFormat(cv24RGB));
    for (int32_t y = 0; y < Reference.Height; ++y) {
        const uint8_t* line = Bitmap.GetScanLine(y);
        const std::vector<uint8_t>& row = Reference.Rows[static_cast<size_t>(y)];
        for (int32_t x = 0; x < Reference.Width; ++x) {
            uint8_t r = 0, g = 0, b = 0;
            if (Reference.Kind == '4') {
                r = g = b = (row[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
            } else if (Reference.Kind == '5') {
                r = g = b = row[static_cast<size_t>(x)];
            } else {
                r = row[static_cast<size_t>(x) * 3];
                g = row[static_cast<size_t>(x) * 3 + 1];
                b = row[static_cast<size_t>(x) * 3 + 2];
            }
            ASSERT_EQ(line[x * 3 + 2], r) << x << "," << y;
            ASSERT_EQ(line[x * 3 + 1], g) << x << "," << y;
            ASSERT_EQ(line[x * 3], b) << x << "," << y;
        }
    }
}

} // namespace qm::test
