// Colour reduction and palettes: the expansion of 1-bit rows and pictures to 24 bits.
#pragma once

#include "core/defs.h"

#include <array>
#include <cstdint>

class TBitmap;
class TCVBitmap;

namespace qm {

// Entry b holds the eight pixels of byte b of a 1-bit row, most significant bit first, three bytes each:
// 255, 255, 255 for a set bit and 0, 0, 0 for a clear one.
constexpr std::array<std::array<uint8_t, 24>, 256> MakeC1TO24()
{
    std::array<std::array<uint8_t, 24>, 256> table{};
    for (size_t b = 0; b < 256; ++b)
        for (size_t bit = 0; bit < 8; ++bit)
            for (size_t c = 0; c < 3; ++c)
                table[b][bit * 3 + c] = ((b >> (7 - bit)) & 1) != 0 ? 255 : 0;
    return table;
}

} // namespace qm

inline constexpr std::array<std::array<uint8_t, 24>, 256> C1TO24 = qm::MakeC1TO24();

// Expands Width pixels of a 1-bit row into a 24-bit row, a set bit white and a clear bit black.
void _ConvRow1To24(const uint8_t* Source, uint8_t* Dest, int32_t Width);

// Dest becomes a 24-bit class-library bitmap of Source's size holding Source's rows, read as 1-bit rows.
void _Conv1to24(TBitmap& Source, TBitmap& Dest, TProgressRec& Progress);

// Dest is allocated as cv24RGB of Source's size and filled from Source's rows, read as cv1g rows. Nothing
// happens for an empty Source or when Dest cannot be allocated.
void _Conv1to24Ex(TCVBitmap& Source, TCVBitmap& Dest, TProgressRec& Progress);
