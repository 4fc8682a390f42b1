// Packing decoded rows as a DIB.
#include "platform/devices/media/media_frame.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qm::media {

namespace {

void Put32(uint8_t* To, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        To[i] = static_cast<uint8_t>(Value >> (8 * i));
}

} // namespace

void WriteDibHeader(uint8_t* To, int32_t Width, int32_t Height, uint16_t BitCount, uint32_t ColoursUsed)
{
    std::memset(To, 0, kDibHeaderSize);
    Put32(To, kDibHeaderSize);
    Put32(To + 4, static_cast<uint32_t>(Width));
    Put32(To + 8, static_cast<uint32_t>(Height));
    To[12] = 1; // planes
    To[14] = static_cast<uint8_t>(BitCount);
    To[15] = static_cast<uint8_t>(BitCount >> 8);
    Put32(To + 20, DibRowLength(static_cast<uint32_t>(Width), BitCount) * static_cast<uint32_t>(std::abs(Height)));
    Put32(To + 32, ColoursUsed);
}

TMediaFrame PackBGRRows(const uint8_t* TopRow, int32_t Stride, int32_t Width, int32_t Height)
{
    TMediaFrame dib;
    dib.Width = Width;
    dib.Height = Height;
    const uint32_t rowLength = DibRowLength(static_cast<uint32_t>(Width), 24);
    dib.Bytes.assign(kDibHeaderSize + static_cast<size_t>(rowLength) * static_cast<size_t>(Height), 0);
    WriteDibHeader(dib.Bytes.data(), Width, Height, 24, 0);
    uint8_t* rows = dib.Bytes.data() + kDibHeaderSize;
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(rows + static_cast<size_t>(Height - 1 - y) * rowLength, TopRow + static_cast<ptrdiff_t>(y) * Stride,
                    static_cast<size_t>(Width) * 3);
    return dib;
}

} // namespace qm::media
