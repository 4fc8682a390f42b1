// XMP packets in JPEG APP1 markers.
#include "core/metadata/xmp.h"

#include <algorithm>
#include <cstring>

namespace {

// Writers differ in what follows the namespace's version, so only this much of the signature is compared.
constexpr size_t kComparedSignature = 24;
constexpr int32_t kShortestPayload = 30;

} // namespace

const uint8_t* CVFindXMPFromJpegTag(const uint8_t* Data, int32_t Length)
{
    if (Data == nullptr || Length < kShortestPayload ||
        std::memcmp(Data, CVXMPNamespaceSignature.data(), kComparedSignature) != 0)
        return nullptr;
    const uint8_t* end = Data + Length;
    const uint8_t* zero = std::find(Data, end, uint8_t{0});
    return zero == end ? nullptr : zero + 1;
}
