// Colour reduction and palettes: the nearest palette colour, two-colour pictures to 1 bit, and the expansion
// of 1-bit rows and pictures to 24 bits.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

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

// The index of the entry among the first Count of Palette (at most its size) nearest Color by the sum of the
// absolute channel differences; the first of equally near entries wins. 0 when there is no entry.
int32_t _GetSimilColor(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color);

// A new cv1g picture of Bitmap's size when Bitmap (any format) holds exactly two colours: clear bits stand for
// the darker colour by the library grey, returned in Colour0, set bits for the other, returned in Colour1 (two
// equally grey colours keep the order in which they first appear). Nil for one colour, more than two, an empty
// picture or when the memory cannot be had; the colours then mean nothing.
std::unique_ptr<TCVBitmap> _ConvertTo1bitEx(TCVBitmap& Bitmap, TRGB& Colour0, TRGB& Colour1);
