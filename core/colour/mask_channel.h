// One channel of a pixel value under a bit mask, as BMP's bit-field pixels and X's visuals describe them: the
// shift and width found once, then each pixel decoded with them.
#pragma once

#include "core/colour/channel_widening.h"

#include <cstdint>

namespace qm {

// One channel of a pixel: the run of set bits that starts at the mask's lowest set bit, widened to a byte
// (5 bits: 31 gives 255), or its top 8 bits when it is wider. For the usual masks (red above green above blue,
// each run adjoining the next) this is exactly the shift by the other channels' widths; for any other mask it
// stays defined.
class TMaskChannel
{
public:
    explicit TMaskChannel(uint32_t Mask)
    {
        if (Mask == 0)
            return;
        while ((Mask & 1u) == 0) {
            Mask >>= 1;
            ++FShift;
        }
        while ((Mask & 1u) != 0 && FWidth < 32) {
            Mask >>= 1;
            ++FWidth;
        }
        FBits = FWidth >= 32 ? 0xFFFFFFFFu : (1u << FWidth) - 1;
    }
    uint8_t Decode(uint32_t Pixel) const
    {
        if (FWidth == 0)
            return 0;
        const uint32_t v = (Pixel >> FShift) & FBits;
        return FWidth >= 8 ? static_cast<uint8_t>(v >> (FWidth - 8)) : qm::WidenChannel(v, FWidth);
    }
    // The channel spread over 0 .. 255 (all bits set gives 255): how alpha reads, so that an opaque pixel
    // of a 1-bit alpha channel is opaque and not half transparent, and how a screen's pixels read.
    uint8_t Scaled(uint32_t Pixel) const
    {
        if (FWidth == 0)
            return 0;
        const uint64_t v = (Pixel >> FShift) & FBits;
        return static_cast<uint8_t>(v * 255 / FBits);
    }

private:
    int32_t FShift = 0;
    int32_t FWidth = 0;
    uint32_t FBits = 0;
};

} // namespace qm
