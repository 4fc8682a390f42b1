// A decoded video frame as the layer hands it out: a packed device-independent bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qm::media {

// The size of a bitmap header, and the row length of a DIB: rows padded to 32 bits. The length is 64-bit, which
// no 32-bit width and 16-bit bit count can pass: in 32 bits a width of 2^27 at 32 bits would wrap to nothing.
inline constexpr uint32_t kDibHeaderSize = 40;
constexpr uint64_t DibRowLength(uint32_t Width, uint16_t BitCount)
{
    return (uint64_t{Width} * BitCount + 31) / 32 * 4;
}
// The bytes of Height rows (either order) of Width pixels: nothing for a width below 1 or rows that do not fit in
// the 32-bit sizes of a DIB header and a RIFF chunk.
std::optional<uint32_t> DibImageSize(int32_t Width, int32_t Height, uint16_t BitCount);

// A frame as the layer hands it out. Dib: a packed device-independent bitmap (a 40-byte bitmap header, the colour
// table of an 8-bit or smaller frame, the rows), what the frame getter of a video-file library returns, so the
// readers above draw it like any other DIB; decoded frames are 24-bit blue, green, red rows, bottom row first.
// Jpeg: a motion-JPEG frame as stored, which the readers above decode with their own JPEG reader: GStreamer's
// decoder gives 4:4:4 pictures only at 4:2:0.
struct TMediaFrame
{
    enum TKind : uint8_t
    {
        Dib,
        Jpeg
    };
    TKind Kind = Dib;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Bytes;
};

// Packs Height rows of Width blue, green, red pixels, given top row first at Stride bytes apart.
TMediaFrame PackBGRRows(const uint8_t* TopRow, int32_t Stride, int32_t Width, int32_t Height);
// Writes the 40-byte header of an uncompressed (BI_RGB) DIB into To; PixelsPerMetre 0 states no resolution.
void WriteDibHeader(uint8_t* To, int32_t Width, int32_t Height, uint16_t BitCount, uint32_t ColoursUsed,
                    uint32_t PixelsPerMetre = 0);

} // namespace qm::media
