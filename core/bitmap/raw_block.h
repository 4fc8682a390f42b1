// The raw bitmap block "TCVBITMAPRAW": its stored layout, and the header reader the block reader and tools share.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// TCVBitmap::CalcRAWSize, SaveRAWToBufferOrStream and LoadRAWFromBufferOrStream (core/bitmap/bitmap.h) write and read
// the block. Its layout, every number little-endian, P palette entries, R bytes per row, H rows, RA bytes per
// alpha row (the layout is shared with programs built for 32-bit hosts and is kept to the byte):
//
//   offset            size     field
//   0                 12       "TCVBITMAPRAW", no terminator
//   12                4        version, int32; written 0, refused when negative, any other read alike
//   16                4        P, int32: 256 for a cv8p picture, else 0
//   20                3P       palette entries, blue, green, red
//   20 + 3P           4 + 4    width, height, int32
//   28 + 3P           1 + 1    pixel format (its ordinal), Full (0 or 1)
//   30 + 3P           4        PaletteColors, int32
//   34 + 3P           8 + 8    RenderBlack, RenderWhite, IEEE doubles
//   50 + 3P           16       ChannelOffset[0..3], int32 each
//   66 + 3P           1        ChannelOffsetActive (0 or 1)
//   67 + 3P           4 + 4    RenderContrast, BitAlignment, int32
//   75 + 3P           R x H    rows, top first, each with its alignment bytes
//   75 + 3P + R x H   1        alpha flag (0 or 1)
//   then, with the flag only: RA x H alpha rows, then the alpha channel's Full (0 or 1)
//
// R is the row length of the width at the stored BitAlignment, and RA that of an 8-bit row of the width at
// 32 bits, the alignment every alpha channel is made with. The block is 76 + 3P + R x H bytes, and
// 77 + 3P + (R + RA) x H with an alpha channel.
namespace qm {

inline constexpr std::array<uint8_t, 12> kRawBlockMagic{'T', 'C', 'V', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
// Bytes before the rows, the palette not counted.
inline constexpr int64_t kRawBlockHeaderSize = 75;
// Palette entries a cv8p picture stores; other formats store none.
inline constexpr int32_t kRawBlockPaletteEntries = 256;

// The stored fields before the rows, each range-checked when read.
struct TRawBlockHeader
{
    int32_t Version = 0;
    int32_t PaletteCount = 0;
    std::array<TRGB, kRawBlockPaletteEntries> Palette{};
    int32_t Width = 0;
    int32_t Height = 0;
    TCVPixelFormat PixelFormat = cvnull;
    bool Full = false;
    int32_t PaletteColors = 0;
    double RenderBlack = 0;
    double RenderWhite = 0;
    std::array<int32_t, 4> ChannelOffset{};
    bool ChannelOffsetActive = false;
    int32_t RenderContrast = 0;
    int32_t BitAlignment = 0;

    // R: bytes per stored row.
    int64_t RowLen() const;
    // RA: bytes per stored alpha row.
    int64_t AlphaRowLen() const;
    // Bytes from the start of the block to the first row.
    int64_t Size() const { return kRawBlockHeaderSize + 3 * int64_t{PaletteCount}; }
};

// RA for a picture of the width.
int64_t RawBlockAlphaRowLen(int64_t Width);

// An alignment the block can store rows at: a positive whole number of bytes.
constexpr bool IsRawBlockAlignment(int32_t BitAlignment)
{
    return BitAlignment > 0 && BitAlignment % 8 == 0;
}

// Reads the fields before the rows at the start of Bytes; empty when the magic differs, the version is
// negative, Bytes ends early, or a field is out of range: a pixel format outside cv1g..cv32RGB, a width or
// height below 1, a palette count other than the format's, a flag other than 0 or 1, an alignment that is
// not a positive multiple of 8. The sizes of the rows are not checked here.
std::optional<TRawBlockHeader> ReadRawBlockHeader(std::span<const uint8_t> Bytes);

} // namespace qm
