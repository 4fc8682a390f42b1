// The library grey of many pixels in one pass: the weights are read once and each grey is computed inline.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

namespace qm {

// LibraryGrey with the weights as they stood when the object was made. Weights in the usual range (none
// negative or above 16 bits) take unsigned 32-bit sums, which give the same quotient as the general 64-bit ones.
class TGreyWeights
{
public:
    TGreyWeights()
        : FRed(gRedToGrayCoef), FGreen(gGreenToGrayCoef), FBlue(gBlueToGrayCoef),
          FNarrow(Narrow(FRed) && Narrow(FGreen) && Narrow(FBlue))
    {
    }

    int32_t Of(const TRGB& c) const
    {
        if (FNarrow)
            return static_cast<int32_t>((c.r * static_cast<uint32_t>(FRed) + c.g * static_cast<uint32_t>(FGreen) +
                                         c.b * static_cast<uint32_t>(FBlue)) /
                                        100u);
        return static_cast<int32_t>((int64_t{c.r} * FRed + int64_t{c.g} * FGreen + int64_t{c.b} * FBlue) / 100);
    }

    // The grey held to 0 .. 255, as a histogram bin or a level.
    uint8_t Level(const TRGB& c) const
    {
        const int32_t g = Of(c);
        return static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
    }

private:
    static bool Narrow(int32_t w) { return w >= 0 && w <= 0xFFFF; }

    int32_t FRed;
    int32_t FGreen;
    int32_t FBlue;
    bool FNarrow;
};

} // namespace qm
