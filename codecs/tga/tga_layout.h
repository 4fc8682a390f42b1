// The Targa file layout the reader and writer share: header fields, extension-area offsets and the footer.
#pragma once

#include <cstdint>

#include "codecs/common/little_endian.h"

namespace qm::tga {

inline constexpr int32_t kHeaderSize = 18;
inline constexpr int32_t kFooterSize = 26;
inline constexpr int32_t kExtensionSize = 495;
inline constexpr char kSignature[18] = "TRUEVISION-XFILE."; // with its NUL

// Extension-area offsets.
inline constexpr int32_t kAuthorAt = 2;
inline constexpr int32_t kDateAt = 367;
inline constexpr int32_t kJobAt = 379;
inline constexpr int32_t kKeyColourAt = 470;
inline constexpr int32_t kAspectAt = 474;
inline constexpr int32_t kGammaAt = 478;
inline constexpr int32_t kNameField = 41; // author and job name, with their NUL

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

using qm::GetLong;
using qm::GetWord;
using qm::PutLong;
using qm::PutWord;

} // namespace qm::tga
