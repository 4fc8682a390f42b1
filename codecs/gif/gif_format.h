// The GIF file layout: header and logical screen, block introducers, extension labels, image descriptor,
// graphic control extension and looping block. All numbers are little-endian.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <span>

namespace qm::gif {

// Header: "GIF", version "87a" or "89a", then the logical screen descriptor.
inline constexpr size_t kHeaderSize = 13;
inline constexpr std::array<uint8_t, 3> kSignature{'G', 'I', 'F'};
inline constexpr std::array<uint8_t, 3> kVersion89a{'8', '9', 'a'};
inline constexpr size_t kVersionOffset = 3;
inline constexpr size_t kScreenWidthOffset = 6;
inline constexpr size_t kScreenHeightOffset = 8;
inline constexpr size_t kScreenPackedOffset = 10;
inline constexpr size_t kBackgroundOffset = 11;
inline constexpr size_t kAspectOffset = 12;

// Block introducers.
inline constexpr uint8_t kExtension = 0x21;
inline constexpr uint8_t kImage = 0x2C;
inline constexpr uint8_t kTrailer = 0x3B;

// Extension labels.
inline constexpr uint8_t kGraphicControl = 0xF9;
inline constexpr uint8_t kComment = 0xFE;
inline constexpr uint8_t kApplication = 0xFF;

// Packed bytes of the screen and of the image descriptor: bit 7 a colour table follows, bits 0-2 its size s
// (2 to the power s+1 entries of red, green, blue). Screen bits 4-6: colour resolution. Image bit 6: interlaced.
inline constexpr uint8_t kHasColourTable = 0x80;
inline constexpr uint8_t kInterlaced = 0x40;
inline constexpr uint8_t kTableSizeMask = 0x07;

inline constexpr int32_t TableEntries(uint8_t Packed)
{
    return 2 << (Packed & kTableSizeMask);
}

// Image descriptor after its introducer: left, top, width, height (16 bits each), packed byte.
inline constexpr size_t kDescriptorSize = 9;

// Graphic control extension: one 4-byte sub-block (packed, delay in hundredths of a second, transparent index)
// and the terminator. Packed bit 0: the transparent index is used; bits 2-4: disposal method.
inline constexpr uint8_t kGraphicControlSize = 4;
inline constexpr uint8_t kTransparentFlag = 0x01;
inline constexpr int32_t kDisposalShift = 2;
inline constexpr uint8_t kDisposalMask = 0x07;

// The looping block: application extension "NETSCAPE2.0" with the sub-block 1, loop count (16 bits).
inline constexpr std::array<uint8_t, 11> kLoopIdentifier{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
inline constexpr size_t kLoopBlockSize = 19;

// Frames are at most this wide and high.
inline constexpr int32_t kMaxDimension = 65535;

inline uint16_t GetWord(std::span<const uint8_t> Bytes, size_t Offset)
{
    return static_cast<uint16_t>(Bytes[Offset] | (Bytes[Offset + 1] << 8));
}

inline void PutWord(std::span<uint8_t> Bytes, size_t Offset, uint32_t Value)
{
    Bytes[Offset] = static_cast<uint8_t>(Value & 0xFF);
    Bytes[Offset + 1] = static_cast<uint8_t>((Value >> 8) & 0xFF);
}

// One colour table entry order on disk is red, green, blue; TRGB keeps blue first.
inline TRGB EntryToRGB(const uint8_t* Entry)
{
    return TRGB{Entry[2], Entry[1], Entry[0]};
}

inline void RGBToEntry(const TRGB& Colour, uint8_t* Entry)
{
    Entry[0] = Colour.r;
    Entry[1] = Colour.g;
    Entry[2] = Colour.b;
}

} // namespace qm::gif
