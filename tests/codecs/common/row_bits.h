// Looking at what rows hold past their pixels, for the tests of readers and writers that must leave it zero.
#pragma once

#include "core/bitmap/bitmap.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qm::test {

// The set bits of every row past its last pixel, to the row's end.
inline int64_t BitsPastWidth(TCVBitmap& Bitmap)
{
    const int64_t used = int64_t{Bitmap.GetWidth()} * Bitmap.GetBitCount();
    int64_t set = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int64_t bit = used; bit < Bitmap.GetRowLen() * 8; ++bit)
            set += (row[bit / 8] >> (7 - bit % 8)) & 1;
    }
    return set;
}

// Allocates Bitmap at that size and format with every byte of its rows 0xFF, so that a reader that loads into
// it and leaves bits unwritten shows them set.
inline void AllocateDirty(TCVBitmap& Bitmap, int32_t Width, int32_t Height, TCVPixelFormat Format)
{
    Bitmap.Allocate(Width, Height, Format);
    for (int32_t y = 0; y < Height; ++y)
        std::memset(Bitmap.GetScanLine(y), 0xFF, static_cast<size_t>(Bitmap.GetRowLen()));
}

} // namespace qm::test
