// Thumbnail views and pictures for their tests: a headless view and pictures whose every pixel can be told apart.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/component.h"
#include "view/thumbnail_view.h"

#include <cstdint>
#include <cstring>

namespace qm::test {

inline TComponentPtr<TCorvaneMView> MakeThumbnailView()
{
    return MakeComponent<TCorvaneMView>(nullptr);
}

// Byte x of row y of picture Seed.
inline uint8_t PatternByte(int32_t Seed, int32_t x, int32_t y)
{
    return static_cast<uint8_t>(x * 7 + y * 13 + Seed * 31 + ((x * y) >> 3));
}

// A Width x Height picture of Format whose bytes follow PatternByte.
inline void FillPattern(TCVBitmap& Bitmap, int32_t Seed)
{
    const int32_t rowBytes = (Bitmap.GetWidth() * Bitmap.GetBitCount() + 7) / 8;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < rowBytes; ++x)
            row[x] = PatternByte(Seed, x, y);
    }
}

// Same size, format and row bytes (the bits a row holds; padding is not compared).
inline bool SamePixels(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const int32_t bits = A.GetWidth() * A.GetBitCount();
    for (int32_t y = 0; y < A.GetHeight(); ++y) {
        const uint8_t* a = A.GetScanLine(y);
        const uint8_t* b = B.GetScanLine(y);
        if (std::memcmp(a, b, static_cast<size_t>(bits / 8)) != 0)
            return false;
        if (bits % 8 != 0) {
            const auto mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
            if ((a[bits / 8] & mask) != (b[bits / 8] & mask))
                return false;
        }
    }
    return true;
}

} // namespace qm::test
