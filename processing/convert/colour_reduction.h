// Colour reduction and palettes: reduction of a picture to a number of colours, the nearest palette colour,
// logical palettes, two-colour pictures to 1 bit, a row converter between bit depths, and the expansion of
// 1-bit rows and pictures to 24 bits.
#pragma once

#include "core/base/defs.h"
#include "platform/gfx/palette.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class TBitmap;
class TCVBitmap;
class TCVQuantizer;

// The formats the reductions work on, and the one picture format that expands to 24 bits.
inline constexpr TCVPixelFormatSet kConvertToFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kConvertTo24BitFormats{cv1g};
// Above this many colours a reduction changes nothing.
inline constexpr int32_t kMaxReductionColours = 1024;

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

// Replaces every pixel of a cv24RGB picture by its colour in a palette of NColors that the quantiser makes for
// the picture; Palette receives that palette when it holds at least one entry (the palette is cut to its size),
// otherwise a palette of the routine's own is used. Other formats and NColors below 1 change nothing. Progress
// after row y (from 0): trunc((y + 1) x 100 / (height + 0.5)).
void _ConvertToEx(TCVBitmap& Bitmap, int32_t NColors, std::span<TRGB> Palette, const TCVProgressEvent& OnProgress,
                  TObject* Sender);

// A logical palette of the first Count entries of Palette (at most 256, and never past its end); nil when that
// leaves no entry.
HPALETTE _CreateWinPalette(std::span<const TRGB> Palette, int32_t Count);

// Converts Width pixels of a row of XBits bits per pixel into a row of YBits bits per pixel. 1- and 4-bit pixels
// are read and written most significant bits first; palette indices become their Palette entries (black past
// its end); 24-bit colours become indices through Quantizer (nothing converted without one). The conversions to
// 4 bits and from 1 to 4 bits OR into the destination, which the caller passes zeroed; from 8 to 1 bit the
// destination is cleared first and any non-zero byte sets its bit. Pairs: 1 to 1, 4, 8, 24; 4 to 4, 8, 24; 8 to
// 1, 8, 24; 24 to 4, 8, 24; 32 to 24. Returns the destination row length for YBits (1: (Width + 7) div 8; 4:
// (Width + 1) div 2; 8: Width; 24: 3 x Width), or 0 when the pair converts nothing.
int32_t _ConvertXBitsToYBits(const uint8_t* Source, uint8_t* Dest, uint16_t XBits, uint16_t YBits, uint16_t Width,
                             std::span<const TRGB> Palette, const TCVQuantizer* Quantizer);
