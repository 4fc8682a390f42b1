// The library grey of many pixels in one pass: the weights are read once and each grey is computed inline.
#pragma once

#include "core/base/defs.h"
#include "core/base/pixel_routines.h"

#include <cstdint>

namespace qm {

// LibraryGrey with the weights as they stood when the object was made.
class TGreyWeights
{
public:
    TGreyWeights();

    int32_t Of(const TRGB& c) const
    {
        return static_cast<int32_t>((int64_t{c.r} * FRed + int64_t{c.g} * FGreen + int64_t{c.b} * FBlue) / 100);
    }

    // The grey held to 0 .. 255, as a histogram bin or a level.
    uint8_t Level(const TRGB& c) const { return blimit(Of(c)); }

    // The greys of Count pixels, each kept to its low byte.
    void WrappedGreys(const TRGB* In, uint8_t* Out, int32_t Count) const;

    // The greys of Count pixels as levels, as Level gives them.
    void LevelGreys(const TRGB* In, uint8_t* Out, int32_t Count) const;

private:
    // How wide the sums of the row loops may be: weights in the usual range take unsigned sums, which give the
    // same quotients as the general 64-bit ones.
    enum class TSums : uint8_t
    {
        Bits16, // no weight negative and their sum at most 257: every sum fits 16 bits
        Bits32, // no weight negative or above 16 bits
        Bits64,
    };
    static TSums SumsFor(int32_t r, int32_t g, int32_t b);

    int32_t FRed;
    int32_t FGreen;
    int32_t FBlue;
    TSums FSums;
};

} // namespace qm
