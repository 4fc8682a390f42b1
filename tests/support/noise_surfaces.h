// Copies of one surface of seeded noise in any pixel format, for tests that draw the same thing two ways and
// compare the bytes: every copy starts from the same pixels and the same colour table.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dib.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::test {

template <size_t Count>
class TNoiseSurfaces
{
public:
    TNoiseSurfaces(TPixelFormat Format, bool BottomUp, int32_t Width, int32_t Height, uint32_t Seed) : FSeed(Seed)
    {
        const int32_t bits = TBitmapStorageBits(Format);
        const int64_t stride = AlignedRowLen(Width, bits);
        FNoise.resize(static_cast<size_t>(stride * Height));
        std::generate(FNoise.begin(), FNoise.end(), [this] { return Next(); });
        if (bits == 32)
            for (size_t i = 3; i < FNoise.size(); i += 4)
                FNoise[i] = 0; // stored 32-bit pixels keep their fourth byte 0
        const uint32_t colours = bits <= 8 ? 1u << bits : 0;
        std::array<TRGBQuad, 256> table{};
        for (uint32_t c = 0; c < colours; ++c)
            table[c] = {Next(), Next(), Next(), 0};
        for (size_t i = 0; i < Count; ++i) {
            FPixels[i] = FNoise;
            TPixelSurface& s = FSurface[i];
            s.Bits = FPixels[i].data() + (BottomUp ? stride * (Height - 1) : 0);
            s.Stride = BottomUp ? -stride : stride;
            s.Width = Width;
            s.Height = Height;
            s.Format = Format;
            s.Colors = table;
            s.ColorCount = colours;
        }
    }

    // Every copy back to the noise.
    void Reset()
    {
        for (std::vector<uint8_t>& pixels : FPixels)
            std::copy(FNoise.begin(), FNoise.end(), pixels.begin());
    }

    // Entry Index of every copy's colour table (indexed formats; the table starts as noise too).
    void SetColour(uint32_t Index, TRGBQuad Colour)
    {
        for (TPixelSurface& s : FSurface)
            s.Colors[Index] = Colour;
    }

    bool Same() const
    {
        return std::all_of(FPixels.begin(), FPixels.end(), [&](const auto& p) { return p == FPixels[0]; });
    }
    bool Untouched(size_t Index) const { return FPixels[Index] == FNoise; }
    const TPixelSurface& Surface(size_t Index) const { return FSurface[Index]; }

private:
    uint8_t Next()
    {
        FSeed = FSeed * 1103515245u + 12345u;
        return static_cast<uint8_t>(FSeed >> 16);
    }

    uint32_t FSeed;
    std::vector<uint8_t> FNoise;
    std::array<std::vector<uint8_t>, Count> FPixels;
    std::array<TPixelSurface, Count> FSurface;
};

} // namespace qm::test
