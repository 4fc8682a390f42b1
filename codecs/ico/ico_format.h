// The icon and cursor file layout: a 6-byte header, one 16-byte directory entry per picture, then each picture
// as a 40-byte bitmap information header (twice the picture's height: colour rows, then mask rows), a colour
// table of 4-byte entries for depths up to 8, the colour rows and the AND mask, both bottom-up and padded to 32
// bits. Every integer is little-endian; picture offsets count from the file's first byte.
#pragma once

#include <cstdint>

#include "core/base/defs.h"
#include "platform/base/records.h"

namespace qm::ico {

// The two colours of a monochrome picture's table; black also stands for an index beyond a table.
inline constexpr TRGB kBlack{0, 0, 0};
inline constexpr TRGB kWhite{255, 255, 255};

inline constexpr int32_t kHeaderSize = 6;
enum THeaderField : int32_t
{
    hdReserved = 0, // 2, zero
    hdType = 2,     // 2: TFileKind
    hdCount = 4,    // 2: pictures in the file
};

enum TFileKind : uint16_t
{
    fkIcon = 1,
    fkCursor = 2,
};

inline constexpr int32_t kEntrySize = 16;
enum TEntryField : int32_t
{
    deWidth = 0,       // 1: 0 means 256
    deHeight = 1,      // 1: 0 means 256
    deColourCount = 2, // 1: 0 for 24 and 32 bits; 255 stands for 256 colours
    deReserved = 3,    // 1, zero
    dePlanes = 4,      // 2: in cursors the hot spot's x
    deBitCount = 6,    // 2: in cursors the hot spot's y
    deSize = 8,        // 4: bytes of the picture
    deOffset = 12,     // 4: where the picture starts
};

// One directory entry as stored.
struct TDirEntry
{
    uint8_t Width = 0;
    uint8_t Height = 0;
    uint8_t ColourCount = 0;
    uint8_t Reserved = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
};

// A directory entry from its 16 stored bytes, and appended to a record being written.
inline TDirEntry ParseEntry(const uint8_t* Bytes)
{
    qm::RecordReader r(Bytes, kEntrySize);
    TDirEntry e;
    e.Width = r.ReadU8();
    e.Height = r.ReadU8();
    e.ColourCount = r.ReadU8();
    e.Reserved = r.ReadU8();
    e.Planes = r.ReadU16();
    e.BitCount = r.ReadU16();
    e.Size = r.ReadU32();
    e.Offset = r.ReadU32();
    return e;
}

inline void AppendEntry(qm::RecordWriter& W, const TDirEntry& E)
{
    W.WriteU8(E.Width);
    W.WriteU8(E.Height);
    W.WriteU8(E.ColourCount);
    W.WriteU8(E.Reserved);
    W.WriteU16(E.Planes);
    W.WriteU16(E.BitCount);
    W.WriteU32(E.Size);
    W.WriteU32(E.Offset);
}

// The stored side of a directory entry: sizes from 1 to 256, 256 kept as 0.
inline constexpr int32_t kMaxSide = 256;

// The bitmap information header in front of every picture.
inline constexpr int32_t kInfoHeaderSize = 40;

// Colour rows and AND-mask rows are padded to 32 bits.
inline constexpr int64_t PaddedRowBytes(int64_t Width, int64_t BitsPerPixel)
{
    return (Width * BitsPerPixel + 31) / 32 * 4;
}

} // namespace qm::ico
