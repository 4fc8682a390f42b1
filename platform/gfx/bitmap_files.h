// BMP files and packed device-independent bitmaps of class-library bitmaps, and icon files read into bitmaps: what
// the class library's own bitmap and icon graphics store, and what the clipboard carries as CF_DIB.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qm {

// The size of a BMP file's own header, before the packed DIB it holds.
inline constexpr size_t kBmpFileHeaderSize = 14;

// A BMP file of a packed DIB: the file header, whose pixel offset counts the DIB's header, colour table and the
// masks a 40-byte header keeps after it. Empty for a block too short for its header.
std::optional<std::vector<uint8_t>> BmpFileOfDIB(std::span<const uint8_t> Dib);
// The packed DIB of a BMP file, as the system makes CF_DIB of a richer bitmap: the 40-byte header (a longer one is
// cut to it), the masks (out of a longer header, or behind a 40-byte one), the colour table, and the rows from the
// file's pixel offset. Empty for anything that is not a BMP file with room for what its header declares.
std::optional<std::vector<uint8_t>> DIBOfBmpFile(std::span<const uint8_t> File);

// The packed DIB of a bitmap in its own depth: a 40-byte header, the masks of a 16-bit (5-6-5) bitmap, the colour
// table of an indexed one, and the rows bottom-up. The device format is stored as 32 bits.
std::vector<uint8_t> PackedDIBOf(const TBitmap& Bitmap);
// Reads a BMP file (any header version, depth and compression the decoder knows) into Bitmap, which takes the
// file's depth: 1, 4 and 8 bits with the file's colours and indices, 16 bits as 5-5-5 or 5-6-5 by the file's masks,
// 24 and 32 bits. False, Bitmap unchanged, for data that is not a BMP file the decoder can read.
bool ReadBmpFile(std::span<const uint8_t> File, TBitmap& Bitmap);

// The bytes an icon file takes, from its 6-byte header and the 16-byte directory entries after it (Head holds at
// least those): the end of the furthest image it lists. 0 when Head is not the start of an icon file.
size_t IconFileSize(std::span<const uint8_t> Head);
// The first picture of an icon file as a 32-bit bitmap whose fourth byte of each pixel is its opacity. False,
// Bitmap unchanged, for data the decoder cannot read as an icon.
bool ReadIconFile(std::span<const uint8_t> File, TBitmap& Bitmap);

} // namespace qm
