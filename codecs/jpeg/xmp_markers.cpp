// XMP packets of the I/O parameters in JPEG APP1 markers.
#include "codecs/jpeg/xmp_markers.h"

#include "codecs/params/io_params.h"

// Carries XMP text between the parameters and a marker payload; loading trusts the signature
// search for the packet's start and fails without one.
bool CVLoadXMPFromJpegTag(const uint8_t* Data, int32_t Length, TIOParamsVals* Params)
{
    const uint8_t* packet = CVFindXMPFromJpegTag(Data, Length);
    if (packet == nullptr)
        return false;
    // The count runs from packet to the payload's end, so zero bytes inside are kept.
    Params->XMP_Info.assign(reinterpret_cast<const char*>(packet), static_cast<size_t>(Data + Length - packet));
    return true;
}

void CVSaveXMPToJpegTag(const TIOParamsVals* Params, std::vector<uint8_t>& Data)
{
    Data.assign(CVXMPNamespaceSignature.begin(), CVXMPNamespaceSignature.end());
    Data.push_back(0);
    Data.insert(Data.end(), Params->XMP_Info.begin(), Params->XMP_Info.end());
}
