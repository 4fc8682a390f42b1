// Helpers of the view tests: 24-bit bitmaps of a colour and their pixels as colours.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <memory>

namespace qm::test {

// A 24-bit bitmap of Width x Height filled with Colour (0x00BBGGRR).
inline std::unique_ptr<TBitmap> Bitmap24(int32_t Width, int32_t Height, TColor Colour)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            uint8_t* p = b->ScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(Colour >> 16);
            p[1] = static_cast<uint8_t>(Colour >> 8);
            p[2] = static_cast<uint8_t>(Colour);
        }
    return b;
}

// The pixel of a 24-bit bitmap as a colour (0x00BBGGRR).
inline TColor Pixel24(const TBitmap& Bitmap, int32_t X, int32_t Y)
{
    const uint8_t* p = Bitmap.ScanLine(Y) + 3 * X;
    return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
}

} // namespace qm::test
