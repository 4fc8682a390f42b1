// The DICOM element list: adding, reading back and copying.
#include "core/metadata/dicom_tags.h"

const TCVDICOMTag* TCVDICOMTags::GetTag(int32_t I) const
{
    return I >= 0 && I < GetCount() ? &FTags[static_cast<size_t>(I)] : nullptr;
}

int32_t TCVDICOMTags::AddTag(uint16_t Group, uint16_t Element, const std::string& VR, const void* Data,
                             int32_t Length)
{
    TCVDICOMTag tag;
    tag.Group = Group;
    tag.Element = Element;
    if (VR.size() == 2)
        tag.VR = {VR[0], VR[1]};
    if (Data != nullptr && Length > 0) {
        const auto* p = static_cast<const uint8_t*>(Data);
        tag.Data.assign(p, p + Length);
        tag.Data.push_back(0);
        tag.DataLength = Length;
    }
    FTags.push_back(std::move(tag));
    return GetCount() - 1;
}

void TCVDICOMTags::Assign(const TCVDICOMTags* Source)
{
    if (Source != nullptr && Source != this)
        FTags = Source->FTags;
}
