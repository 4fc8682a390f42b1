// Metafile signatures: the first bytes of the header records, little-endian.
#include "codecs/metafile/metafile_tests.h"

#include <array>
#include <cstdint>

#include "core/base/streams.h"

namespace {

// Recognises enhanced and Windows metafiles by a few fixed header fields, counted from wherever
// the stream stands when a test is called. Each test notes that position, has ReadAt seek relative
// to it and fill a local buffer, compares the little-endian values, and seeks back whether or not
// they match.
constexpr int32_t kEMFHeadLength = 100;
constexpr int32_t kEMFSignatureOffset = 40;
constexpr uint32_t kEMFSignature = 0x464D4520; // " EMF"
constexpr uint32_t kEMFHeaderRecord = 1;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int32_t kPlaceableHeaderSize = 22;
constexpr int32_t kKeyLength = 20;
constexpr int32_t kWMFHeaderLength = 18;
constexpr uint16_t kWMFType = 1;
constexpr uint16_t kWMFHeaderWords = 9;
constexpr int32_t kWMFZeroWordOffset = 16;

uint32_t U32(const uint8_t* P)
{
    // The top byte is widened first: as a promoted int, 0x80 or more shifted by 24 would not fit.
    return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24);
}

uint16_t U16(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}

// Reads Count bytes at Offset from the start position; false when the stream holds fewer.
template <size_t N>
bool ReadAt(TStream* Stream, int64_t Start, int64_t Offset, std::array<uint8_t, N>& Bytes)
{
    Stream->SetPosition(Start + Offset);
    return Stream->Read(Bytes.data(), static_cast<int32_t>(N)) == static_cast<int32_t>(N);
}

} // namespace

bool CVEMFTryStream(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, kEMFHeadLength> head{};
    // A stream with under 100 bytes left fails here, though the last byte compared is at offset
    // 43.
    const bool found = ReadAt(Stream, start, 0, head) && U32(head.data()) == kEMFHeaderRecord &&
                       U32(&head[kEMFSignatureOffset]) == kEMFSignature;
    Stream->SetPosition(start);
    return found;
}

bool CVWMFTryStream(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, kKeyLength> key{};
    std::array<uint8_t, kWMFHeaderLength> header{};
    bool found = false;
    if (ReadAt(Stream, start, 0, key)) {
        // With the key, the header is read from offset 22, so 40 bytes must be there; without it,
        // offset 0 is read again.
        const int64_t at = U32(key.data()) == kPlaceableKey ? kPlaceableHeaderSize : 0;
        found = ReadAt(Stream, start, at, header) && U16(header.data()) == kWMFType &&
                U16(&header[2]) == kWMFHeaderWords && U16(&header[kWMFZeroWordOffset]) == 0;
    }
    Stream->SetPosition(start);
    return found;
}
