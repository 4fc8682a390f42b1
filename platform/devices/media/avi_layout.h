// The headers of an AVI file as the layer reads and writes them: the main header, the stream headers and the
// video format (a device-independent bitmap header with its colour table).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::media {

// A four-character code as it is stored: the first character in the low byte.
constexpr uint32_t FourCC(const char (&Code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(Code[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(Code[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(Code[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(Code[3])) << 24);
}
// The code's characters up to its first zero byte.
std::string FourCCText(uint32_t Code);

// One stream's header ("strh"), the fields the layer uses.
struct TAviStreamInfo
{
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    uint32_t dwFlags = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwStart = 0;
    uint32_t dwLength = 0;
    uint32_t dwSuggestedBufferSize = 0;
    int32_t dwQuality = -1;
    uint32_t dwSampleSize = 0;
    int16_t rcFrame[4] = {0, 0, 0, 0};
};

// A video stream's format ("strf"): the bitmap header's fields and the colour table after it (blue, green, red,
// 0 per entry).
struct TAviVideoFormat
{
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    uint32_t biClrUsed = 0;
    std::vector<uint32_t> ColourTable;
    // The red, green and blue masks of bit-field frames (compression 3), which follow the header's first 40 bytes;
    // nothing when the format has none.
    std::optional<std::array<uint32_t, 3>> Masks;
};

// Motion JPEG by any of the codes writers give it.
bool IsMotionJpeg(const TAviVideoFormat& Format);
// Rows stored as they are: no compression, or bit fields with their masks.
bool IsUncompressed(const TAviVideoFormat& Format);

struct TAviFileLayout
{
    uint32_t TotalFrames = 0; // the main header's count
    int32_t Streams = 0;
    // The first video stream, when the file has one, and its number (the two digits of its chunks' codes).
    int32_t VideoStream = -1;
    std::optional<TAviStreamInfo> Video;
    std::optional<TAviVideoFormat> VideoFormat;
    // The movie list's payload after its type code, within the file; a size of 0 when the file has none.
    uint64_t MovieAt = 0;
    uint64_t MovieSize = 0;
};

// Reads the header list of the file: nothing when it is no AVI file or its headers are cut or inconsistent. Every
// size comes from the file and is checked against what the file holds before it is used.
std::optional<TAviFileLayout> ReadAviLayout(const std::string& FileName);

} // namespace qm::media
