// The BMP file layout: file header, the three information headers, colour tables, run-length codes, limits.
// Every integer is little-endian; offsets count from the image's first byte.
#pragma once

#include <cstdint>

#include "core/base/numeric.h"

namespace qm::bmp {

// File header (14 bytes).
inline constexpr int32_t kFileHeaderSize = 14;
inline constexpr uint8_t kSignature0 = 0x42; // 'B'
inline constexpr uint8_t kSignature1 = 0x4D; // 'M'
enum TFileHeaderField : int32_t
{
    fhSignature = 0,    // 2 bytes, "BM"
    fhFileSize = 2,     // 4, unsigned: bytes of the whole file
    fhReserved1 = 6,    // 2, zero
    fhReserved2 = 8,    // 2, zero
    fhPixelOffset = 10, // 4, unsigned: where the pixel data start; 0 means right after the table and masks
};

// Information header sizes. Any other size is a Windows header of a later version (108, 124) or an OS/2 2.x
// header of its shortened form; both begin with the 40-byte layout, of which at most the first 64 bytes are read.
inline constexpr int32_t kOS2V1HeaderSize = 12;
inline constexpr int32_t kInfoHeaderSize = 40;
inline constexpr int32_t kOS2V2HeaderSize = 64;
// The shortest header with the 40-byte layout's size, width, height, planes and depth.
inline constexpr int32_t kMinInfoHeaderSize = 16;

// OS/2 1.x information header (12 bytes).
enum TOS2V1HeaderField : int32_t
{
    os2Size = 0,      // 4
    os2Width = 4,     // 2, unsigned
    os2Height = 6,    // 2, unsigned; rows always bottom-up
    os2Planes = 8,    // 2, 1
    os2BitCount = 10, // 2
};

// Windows information header (40 bytes); the OS/2 2.x header is this followed by 24 bytes, zero when written.
enum TInfoHeaderField : int32_t
{
    ihSize = 0,           // 4
    ihWidth = 4,          // 4, signed
    ihHeight = 8,         // 4, signed: negative means top-down rows
    ihPlanes = 12,        // 2, 1
    ihBitCount = 14,      // 2: 1, 4, 8, 16, 24 or 32
    ihCompression = 16,   // 4: TCompression
    ihSizeImage = 20,     // 4: bytes of pixel data
    ihXPelsPerMeter = 24, // 4, signed
    ihYPelsPerMeter = 28, // 4, signed
    ihClrUsed = 32,       // 4: colour table entries; 0 means 2^bits up to 8 bits, none above
    ihClrImportant = 36,  // 4
    // Windows headers of 52 bytes and more (52, 56, 108, 124) go on with the bit-field masks.
    ihRedMask = 40,   // 4
    ihGreenMask = 44, // 4
    ihBlueMask = 48,  // 4
    ihAlphaMask = 52, // 4, from 56 bytes on
};

// The shortest Windows headers that carry the colour masks, and the alpha mask, inside themselves.
inline constexpr int32_t kMaskedHeaderSize = 52;
inline constexpr int32_t kAlphaMaskedHeaderSize = 56;

enum TCompression : uint32_t
{
    bcNone = 0,
    bcRLE8 = 1,
    bcRLE4 = 2,
    bcBitFields = 3, // colour masks: inside headers of 52 bytes and more, else behind the colour table
};

// Colour tables: 3-byte entries (blue, green, red) after an OS/2 1.x header, 4-byte entries (blue, green, red,
// 0) after the others. A colours-used count above this is taken as 0.
inline constexpr int32_t kMaxPaletteEntries = 256;
inline constexpr int32_t kMaskBytes = 12;

// 16-bit pixels without masks are 5-5-5.
inline constexpr uint32_t kDefaultRedMask = 0x7C00;
inline constexpr uint32_t kDefaultGreenMask = 0x03E0;
inline constexpr uint32_t kDefaultBlueMask = 0x001F;

// Run-length data: pairs (count, value); a count of 0 is an escape whose second byte says which.
enum TRleEscape : uint8_t
{
    rleEndOfLine = 0,
    rleEndOfBitmap = 1,
    rleDelta = 2, // two more bytes: columns right, rows on
    // 3 and above: an absolute run of that many pixels, padded to an even number of bytes
};
inline constexpr int32_t kMaxRun = 255;

// Written colours-important of 24-bit files: 2^24.
inline constexpr uint32_t kTrueColourCount = 16777216;

// Resolution in dots per inch from pixels per metre, halves to even; the default where the file gives none.
inline int32_t DpiFromPelsPerMeter(int32_t PelsPerMeter, int32_t Default)
{
    const int32_t dpi = qm::RoundToInt32(PelsPerMeter / 100.0 * 2.54);
    // A negative resolution means as little as none.
    return dpi > 0 ? dpi : Default;
}

// Pixels per metre from dots per inch, halves to even; no resolution records the default one.
inline int32_t PelsPerMeter(int32_t Dpi, int32_t Default)
{
    return qm::RoundToInt32((Dpi != 0 ? Dpi : Default) / 2.54 * 100);
}

} // namespace qm::bmp
