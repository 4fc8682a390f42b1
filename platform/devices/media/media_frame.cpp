// Packing decoded rows as a DIB.
#include "platform/devices/media/media_frame.h"

#include "platform/base/records.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace qm::media {

// Sizes and packs uncompressed bitmaps: PackBGRRows allocates header and rows in one buffer, has
// WriteDibHeader fill the front, with the image size taken from DibImageSize, then copies the
// pixels in behind it.
std::optional<uint32_t> DibImageSize(int32_t Width, int32_t Height, uint16_t BitCount)
{
    if (Width <= 0)
        return std::nullopt;
    // Widened before it is negated, since the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const uint64_t rows = Height < 0 ? -int64_t{Height} : int64_t{Height};
    const uint64_t size = DibRowLength(static_cast<uint32_t>(Width), BitCount) * rows;
    if (size > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(size);
}

void WriteDibHeader(uint8_t* To, int32_t Width, int32_t Height, uint16_t BitCount, uint32_t ColoursUsed,
                    uint32_t PixelsPerMetre)
{
    RecordWriter header;
    header.WriteU32(kDibHeaderSize);
    header.WriteI32(Width);
    header.WriteI32(Height);
    header.WriteU16(1); // planes
    header.WriteU16(BitCount);
    header.WriteU32(0); // BI_RGB
    // 0, which an uncompressed DIB may hold, for rows too large to state.
    header.WriteU32(DibImageSize(Width, Height, BitCount).value_or(0));
    header.WriteU32(PixelsPerMetre); // across and down
    header.WriteU32(PixelsPerMetre);
    header.WriteU32(ColoursUsed);
    header.WriteU32(0); // important colours
    // The fields above add up to exactly 40 bytes, and To must have room for them.
    std::memcpy(To, header.Bytes().data(), kDibHeaderSize);
}

TMediaFrame PackBGRRows(const uint8_t* TopRow, int32_t Stride, int32_t Width, int32_t Height)
{
    TMediaFrame dib;
    dib.Width = Width;
    dib.Height = Height;
    // A width of 3 gives 9 pixel bytes padded to 12; the zero fill below leaves the 3 padding
    // bytes zero.
    const auto rowLength = static_cast<size_t>(DibRowLength(static_cast<uint32_t>(Width), 24));
    dib.Bytes.assign(kDibHeaderSize + rowLength * static_cast<size_t>(Height), 0);
    WriteDibHeader(dib.Bytes.data(), Width, Height, 24, 0);
    uint8_t* rows = dib.Bytes.data() + kDibHeaderSize;
    // The positive height in the header means bottom row first, so with 2 rows the top one lands
    // at offset rowLength.
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(rows + static_cast<size_t>(Height - 1 - y) * rowLength, TopRow + static_cast<ptrdiff_t>(y) * Stride,
                    static_cast<size_t>(Width) * 3);
    return dib;
}

} // namespace qm::media
