// The Targa file layout the reader and writer share: header fields, extension-area offsets and the footer.
#pragma once

#include <cstdint>

namespace qm::tga {

inline constexpr int32_t kHeaderSize = 18;
inline constexpr int32_t kFooterSize = 26;
inline constexpr int32_t kExtensionSize = 495;
inline constexpr char kSignature[18] = "TRUEVISION-XFILE.";  // with its NUL

// Extension-area offsets.
inline constexpr int32_t kAuthorAt = 2;
inline constexpr int32_t kDateAt = 367;
inline constexpr int32_t kJobAt = 379;
inline constexpr int32_t kKeyColourAt = 470;
inline constexpr int32_t kAspectAt = 474;
inline constexpr int32_t kGammaAt = 478;
inline constexpr int32_t kNameField = 41;  // author and job name, with their NUL

struct THeader
{
    uint8_t IdLength = 0;
    uint8_t MapType = 0;
    uint8_t Type = 0;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntryBits = 0;
    uint16_t XOrigin = 0;
    uint16_t YOrigin = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Depth = 0;
    uint8_t Descriptor = 0;
};

THeader ParseHeader(const uint8_t* Bytes);

inline uint16_t GetWord(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}
inline uint32_t GetLong(const uint8_t* P)
{
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}
inline void PutWord(uint8_t* P, uint32_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}
inline void PutLong(uint8_t* P, uint32_t V)
{
    PutWord(P, V);
    PutWord(P + 2, V >> 16);
}

} // namespace qm::tga
