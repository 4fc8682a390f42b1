// The 12-byte stream header some formats put before their data in streams: a 4-letter tag, four zero bytes, and
// the number of data bytes that follow (int32, little-endian). A format names its tag in its descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class TStream;

namespace qm {

inline constexpr int32_t kStreamHeaderSize = 12;

struct TCVStreamHeader
{
    std::array<uint8_t, kStreamHeaderSize> Bytes{};

    // The tag read as a zero-terminated text of at most five bytes (the four letters and the first zero).
    bool TagIs(std::string_view Tag) const;
    int32_t DataLength() const;
};

// Reads the 12 bytes at the stream's position; false (the position moved by what was there) when the stream
// ends first.
bool ReadStreamHeader(TStream* Stream, TCVStreamHeader& Header);
void WriteStreamHeader(TStream* Stream, std::string_view Tag, int32_t DataLength);

} // namespace qm
