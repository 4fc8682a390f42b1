// XMP packets in JPEG APP1 markers.
#include "core/xmp.h"

#include "codecs/io_params.h"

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

bool CVLoadXMPFromJpegTag(const uint8_t* Data, int32_t Length, TIOParamsVals* Params)
{
    const uint8_t* packet = CVFindXMPFromJpegTag(Data, Length);
    if (packet == nullptr)
        return false;
    Params->XMP_Info.assign(reinterpret_cast<const char*>(packet), static_cast<size_t>(Data + Length - packet));
    return true;
}

void CVSaveXMPToJpegTag(const TIOParamsVals* Params, std::vector<uint8_t>& Data)
{
    Data.assign(CVXMPNamespaceSignature.begin(), CVXMPNamespaceSignature.end());
    Data.push_back(0);
    Data.insert(Data.end(), Params->XMP_Info.begin(), Params->XMP_Info.end());
}
