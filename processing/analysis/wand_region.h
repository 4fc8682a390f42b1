// The magic wand's region: the 4-connected pixels close in colour to a seed, found by a scan-line seed fill, held
// as one bit per pixel.
#pragma once

#include "core/base/defs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

class TCVBitmap;

namespace qm {

// One bit per pixel of a picture, in rows of 64-bit words (pixel X at bit X + 1, lowest bit first), with a clear
// margin pixel on every side so that the neighbours of any pixel are read without bounds tests.
class TRegionBits
{
public:
    TRegionBits(int32_t Width, int32_t Height);

    // X from -1 to Width, Y from -1 to Height.
    bool Get(int32_t X, int32_t Y) const
    {
        const auto bit = static_cast<uint32_t>(X + 1);
        return ((Row(Y)[bit >> 6] >> (bit & 63)) & 1) != 0;
    }
    void Set(int32_t X, int32_t Y)
    {
        const auto bit = static_cast<uint32_t>(X + 1);
        Row(Y)[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    // Sets X1 .. X2 of row Y.
    void SetRun(int32_t X1, int32_t X2, int32_t Y);
    const uint64_t* Row(int32_t Y) const { return FWords.data() + static_cast<size_t>(Y + 1) * FStride; }
    uint64_t* Row(int32_t Y) { return FWords.data() + static_cast<size_t>(Y + 1) * FStride; }
    // Words per row.
    size_t Stride() const { return FStride; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

private:
    int32_t FWidth;
    int32_t FHeight;
    size_t FStride;
    std::vector<uint64_t> FWords;
};

// The smallest rectangle holding a set of pixels, corners included; empty while MinX > MaxX.
struct TPixelBox
{
    int32_t MinX = std::numeric_limits<int32_t>::max();
    int32_t MinY = std::numeric_limits<int32_t>::max();
    int32_t MaxX = std::numeric_limits<int32_t>::min();
    int32_t MaxY = std::numeric_limits<int32_t>::min();

    bool IsEmpty() const { return MinX > MaxX; }
};

// A colour is close to the seed's when each of its red, green and blue values differs by at most Tolerance; a
// negative tolerance takes no colour, the seed's own included.
inline bool IsWandClose(const TRGB& Colour, const TRGB& Seed, int32_t Tolerance)
{
    return std::abs(Colour.r - Seed.r) <= Tolerance && std::abs(Colour.g - Seed.g) <= Tolerance &&
           std::abs(Colour.b - Seed.b) <= Tolerance;
}

// The close pixels, read as TCVBitmap::GetPixels gives them, 4-connected to the seed.
class TWandRegion
{
public:
    // Seed (X, Y) must lie in the picture.
    TWandRegion(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance);

    bool IsVisited(int32_t X, int32_t Y) const { return FVisited.Get(X, Y); }
    const TRegionBits& Bits() const { return FVisited; }
    const TPixelBox& Box() const { return FBox; }

private:
    TRegionBits FVisited;
    TPixelBox FBox;
};

} // namespace qm
